#pragma once

#include <QColor>

#include <string_view>

class QPainter;

namespace stillwave {

// Draws digits, ':' and spaces as seven-segment figures of `digitHeight` pixels with its top-left
// corner at (x, y); other characters are left blank. Needs no font, so it works in the core,
// where there may be no QGuiApplication (Qt aborts on any font use without one). Returns the
// width drawn.
int DrawSegmentText(QPainter& painter, int x, int y, int digitHeight, std::string_view text,
                    const QColor& color);

// The width DrawSegmentText takes for `text` at `digitHeight`.
int SegmentTextWidth(int digitHeight, std::string_view text);

}  // namespace stillwave
