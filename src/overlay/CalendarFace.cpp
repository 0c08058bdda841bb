#include "overlay/CalendarFace.h"

#include "overlay/OverlayPaint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace stillwave {

CalendarFace CalendarFace::Compute(const Rect& box, const ClockTime& date)
{
    CalendarFace face;
    const std::int64_t left = box.left, top0 = box.top, right = box.right, bottom = box.bottom;
    const std::int64_t titleHeight = ((bottom - top0) / 5) / 2;
    const std::int64_t top = top0 + titleHeight;

    // Held to the calendar's range so that a bad clock cannot index past the month.
    const int month = std::clamp(date.month, 1, 12);
    const int day = std::max(date.day, 1);
    const int weekday = ((date.dayOfWeek % 7) + 7) % 7;
    face.firstWeekday = ((weekday - (day - 1) % 7) + 7) % 7;
    const int todayRow = (day + face.firstWeekday - 1) / 7;
    face.days = DaysInMonth(date.year, month);
    face.rows = (face.days + face.firstWeekday + 6) / 7;
    const std::int64_t k = face.rows;

    const std::int64_t cellWidth = (right - left) / 7;
    const std::int64_t marginX = ((right - left) % 7) / 2;
    const std::int64_t cellHeight = (bottom - top) / k;
    const std::int64_t marginY = ((bottom - top) % k) / 2;
    const std::int64_t markWidth = cellWidth / 3;
    const std::int64_t markHeight = cellHeight / 3;
    const std::int64_t gridLeft = left + marginX;
    const std::int64_t gridTop = top + marginY;

    face.title = {gridLeft, top0, gridLeft + 7 * cellWidth + 1, gridTop};
    for (std::int64_t i = 0; i <= k; ++i) {
        const std::int64_t y = gridTop + i * cellHeight;
        face.lines.push_back({gridLeft, y, right - marginX, y});
    }
    for (std::int64_t j = 0; j <= 7; ++j) {
        const std::int64_t x = gridLeft + j * cellWidth;
        face.lines.push_back({x, gridTop, x, bottom - marginY});
    }

    int n = 0;
    for (std::int64_t row = 0; row < k; ++row) {
        for (std::int64_t column = row == 0 ? face.firstWeekday : 0; column < 7 && n < face.days;
             ++column) {
            ++n;
            const std::int64_t x = gridLeft + column * cellWidth;
            const std::int64_t y = gridTop + row * cellHeight;
            face.dayMarks.push_back({x, y, x + markWidth, y + markHeight});
            face.dayCells.push_back({x + 1, y + 1, x + cellWidth, y + cellHeight});
        }
    }

    const std::int64_t x = gridLeft + weekday * cellWidth;
    const std::int64_t y = gridTop + todayRow * cellHeight;
    face.today = {x, y, x + cellWidth, y + cellHeight};
    face.todayNumber = std::min(day, face.days);
    face.month = std::string(LongMonthName(month)) + " " + std::to_string(date.year);
    return face;
}

namespace {

QRect CellRect(const CalendarFace::Box& box)
{
    return QRect(static_cast<int>(box.left), static_cast<int>(box.top),
                 static_cast<int>(box.right - box.left), static_cast<int>(box.bottom - box.top));
}

}  // namespace

bool CalendarFace::NumbersFit(const QFont& font) const
{
    if (dayCells.empty())
        return false;
    const QFontMetrics metrics(font);
    // The widest two-digit number stands for all; the cells are all one size.
    int widest = 0;
    for (int n = 10; n <= 31; ++n)
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(n)));
    const Box& cell = dayCells.front();
    return widest <= cell.right - cell.left && metrics.height() <= cell.bottom - cell.top;
}

void CalendarFace::Paint(QPainter& painter, std::uint32_t color, const QFont* numbers) const
{
    // With pen and brush of one colour an outlined rectangle is simply a filled one.
    FillBox(painter, title.left, title.top, title.right, title.bottom, color);
    for (const Line& line : lines)
        DrawLine(painter, line.x0, line.y0, line.x1, line.y1, 1, color);
    if (!numbers) {
        for (const Box& mark : dayMarks)
            FillBox(painter, mark.left, mark.top, mark.right, mark.bottom, color);
    }
    FillBox(painter, today.left, today.top, today.right, today.bottom, color);
    if (!numbers)
        return;
    painter.save();
    painter.setFont(*numbers);
    painter.setPen(ColorFromBgr(color));
    for (std::size_t i = 0; i < dayCells.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (number == todayNumber)
            continue;
        painter.drawText(CellRect(dayCells[i]), Qt::AlignCenter, QString::number(number));
    }
    // Today's cell and the title bar are filled with the colour, so their texts take black or
    // white, whichever stands out from it.
    const QColor fill = ColorFromBgr(color);
    painter.setPen(qGray(fill.rgb()) >= 128 ? Qt::black : Qt::white);
    const QRect titleRect(static_cast<int>(title.left), static_cast<int>(title.top),
                          static_cast<int>(title.right - title.left),
                          static_cast<int>(title.bottom - title.top));
    const QString monthText = QString::fromStdString(month);
    const QFontMetrics metrics(*numbers);
    if (metrics.height() <= titleRect.height() &&
        metrics.horizontalAdvance(monthText) <= titleRect.width())
        painter.drawText(titleRect, Qt::AlignCenter, monthText);
    if (todayNumber >= 1 && static_cast<std::size_t>(todayNumber) <= dayCells.size()) {
        painter.drawText(CellRect(dayCells[static_cast<std::size_t>(todayNumber) - 1]),
                         Qt::AlignCenter, QString::number(todayNumber));
    }
    painter.restore();
}

}  // namespace stillwave
