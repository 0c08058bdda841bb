#include "overlay/ui/OverlayCursors.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace stillwave {

namespace {

constexpr int kSize = 32;
constexpr int kHot = 7;           // cross-hair centre, the click point
constexpr QRect kBadge(14, 14, 17, 17);

void DrawCrossHairs(QPainter& painter)
{
    // A white halo under black lines keeps the cross visible on dark and light video alike.
    const std::pair<Qt::GlobalColor, int> strokes[] = {{Qt::white, 3}, {Qt::black, 1}};
    for (const auto& [color, width] : strokes) {
        painter.setPen(QPen(QColor(color), width));
        painter.drawLine(kHot, 0, kHot, 2 * kHot);
        painter.drawLine(0, kHot, 2 * kHot, kHot);
    }
}

void DrawBadgeFrame(QPainter& painter, const QColor& fill)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    painter.drawRect(kBadge.adjusted(0, 0, -1, -1));
}

void DrawLetter(QPainter& painter, const QString& letter)
{
    DrawBadgeFrame(painter, Qt::white);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(kBadge, Qt::AlignCenter, letter);
}

void DrawClock(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(kBadge.adjusted(0, 0, -1, -1));
    const QPoint centre = kBadge.center();
    painter.drawLine(centre, centre + QPoint(0, -6));
    painter.drawLine(centre, centre + QPoint(4, 0));
}

void DrawCalendar(QPainter& painter)
{
    DrawBadgeFrame(painter, Qt::white);
    painter.fillRect(kBadge.left() + 1, kBadge.top() + 1, kBadge.width() - 2, 4, Qt::darkRed);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            painter.fillRect(kBadge.left() + 2 + column * 4, kBadge.top() + 7 + row * 3, 2, 2,
                             Qt::black);
}

void DrawPicture(QPainter& painter, const QColor& sky)
{
    DrawBadgeFrame(painter, sky);
    const QPoint mountain[] = {{kBadge.left() + 1, kBadge.bottom() - 1},
                               {kBadge.left() + 7, kBadge.top() + 6},
                               {kBadge.right() - 1, kBadge.bottom() - 1}};
    painter.setBrush(Qt::darkGreen);
    painter.drawPolygon(mountain, 3);
}

}  // namespace

std::optional<QCursor> CursorFor(ElementType kind)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    switch (kind) {
    case ElementType::Text:
        DrawLetter(painter, QStringLiteral("A"));
        break;
    case ElementType::Time:
        DrawClock(painter);
        break;
    case ElementType::Date:
        DrawCalendar(painter);
        break;
    case ElementType::Rectangle:
        DrawBadgeFrame(painter, Qt::gray);
        break;
    case ElementType::Picture:
        DrawPicture(painter, QColor(0x87, 0xCE, 0xEB));
        break;
    case ElementType::Watermark:
        DrawPicture(painter, QColor(0x87, 0xCE, 0xEB, 0x60));
        break;
    default:
        return std::nullopt;
    }
    DrawCrossHairs(painter);
    painter.end();
    return QCursor(pixmap, kHot, kHot);
}

}  // namespace stillwave
