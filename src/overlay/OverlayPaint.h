#pragma once

#include "platform/Rect.h"

#include <QColor>

#include <cstdint>

class QImage;
class QPainter;

namespace stillwave {

// The few raster operations the overlay elements are drawn with, in the box convention the
// element records use: left and top inclusive, right and bottom exclusive. Coordinates are 64-bit
// so that arithmetic on stored boxes cannot overflow; they are held to a range Qt can take.
// Painters are expected without antialiasing, so edges land on whole pixels.

// 0x00BBGGRR, the colour form of the element records.
QColor ColorFromBgr(std::uint32_t color);

void FillBox(QPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
             std::int64_t bottom, std::uint32_t color);
void FillBox(QImage& image, const Rect& box, std::uint32_t color);
// An ellipse inside the box, outline and inside in one colour.
void FillEllipse(QPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom, std::uint32_t color);
// A solid line from the start up to, not including, the end point; wider lines get round ends.
void DrawLine(QPainter& painter, std::int64_t x0, std::int64_t y0, std::int64_t x1,
              std::int64_t y1, int width, std::uint32_t color);
// A dotted 1-pixel outline of the box: pixels alternate between `color` and `gapColor` along
// each edge. Only the part on the image is touched.
void DottedOutline(QImage& image, const Rect& box, std::uint32_t color, std::uint32_t gapColor);

// `rect` moved by (dx, dy).
Rect Offset(const Rect& rect, std::int64_t dx, std::int64_t dy);

}  // namespace stillwave
