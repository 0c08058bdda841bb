#include "overlay/OverlayPaint.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>

namespace stillwave {
namespace {

// Far beyond any surface, yet small enough that Qt's own arithmetic stays in range.
constexpr std::int64_t kLimit = 1 << 24;

int Held(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -kLimit, kLimit));
}

std::int32_t Held32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

QRect BoxRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    const int l = Held(left);
    const int t = Held(top);
    return QRect(l, t, std::max(0, Held(right) - l), std::max(0, Held(bottom) - t));
}

// Sets the pixels [from, to) of one row (horizontal) or column. Dots fall on the pixels whose
// x + y is even, so the pattern alternates along every edge and meets itself at the corners.
void DotRun(QImage& image, bool horizontal, std::int64_t fixed, std::int64_t from,
            std::int64_t to, QRgb color, QRgb gap)
{
    const std::int64_t limit = horizontal ? image.width() : image.height();
    const std::int64_t other = horizontal ? image.height() : image.width();
    if (fixed < 0 || fixed >= other)
        return;
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < std::min(to, limit); ++i) {
        const int x = static_cast<int>(horizontal ? i : fixed);
        const int y = static_cast<int>(horizontal ? fixed : i);
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = ((x + y) & 1) ? gap : color;
    }
}

}  // namespace

QColor ColorFromBgr(std::uint32_t color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

void FillBox(QPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
             std::int64_t bottom, std::uint32_t color)
{
    const QRect rect = BoxRect(left, top, right, bottom);
    if (!rect.isEmpty())
        painter.fillRect(rect, ColorFromBgr(color));
}

void FillBox(QImage& image, const Rect& box, std::uint32_t color)
{
    QPainter painter(&image);
    FillBox(painter, box.left, box.top, box.right, box.bottom, color);
}

void FillEllipse(QPainter& painter, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom, std::uint32_t color)
{
    const QRect rect = BoxRect(left, top, right, bottom);
    if (rect.isEmpty())
        return;
    const QColor qcolor = ColorFromBgr(color);
    painter.save();
    painter.setPen(QPen(qcolor, 0));
    painter.setBrush(qcolor);
    // A 1-pixel outline covers the rectangle's right and bottom edge as well.
    painter.drawEllipse(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void DrawLine(QPainter& painter, std::int64_t x0, std::int64_t y0, std::int64_t x1,
              std::int64_t y1, int width, std::uint32_t color)
{
    painter.save();
    if (width <= 1) {
        // A cosmetic line with flat ends leaves out its last pixel.
        QPen pen(ColorFromBgr(color), 0, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
    } else {
        painter.setPen(QPen(ColorFromBgr(color), width, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
    }
    painter.drawLine(QPoint(Held(x0), Held(y0)), QPoint(Held(x1), Held(y1)));
    painter.restore();
}

void DottedOutline(QImage& image, const Rect& box, std::uint32_t color, std::uint32_t gapColor)
{
    if (image.isNull() || box.IsEmpty())
        return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRgb on = ColorFromBgr(color).rgb();
    const QRgb gap = ColorFromBgr(gapColor).rgb();
    const std::int64_t left = box.left, top = box.top;
    const std::int64_t right = std::int64_t{box.right} - 1;  // the last column and row
    const std::int64_t bottom = std::int64_t{box.bottom} - 1;
    DotRun(image, true, top, left, right + 1, on, gap);
    DotRun(image, true, bottom, left, right + 1, on, gap);
    DotRun(image, false, left, top, bottom + 1, on, gap);
    DotRun(image, false, right, top, bottom + 1, on, gap);
}

Rect Offset(const Rect& rect, std::int64_t dx, std::int64_t dy)
{
    return Rect{Held32(rect.left + dx), Held32(rect.top + dy), Held32(rect.right + dx),
                Held32(rect.bottom + dy)};
}

}  // namespace stillwave
