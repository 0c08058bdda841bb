#include "overlay/CalendarFace.h"

#include "overlay/OverlayPaint.h"

#include <QPainter>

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
        }
    }

    const std::int64_t x = gridLeft + weekday * cellWidth;
    const std::int64_t y = gridTop + todayRow * cellHeight;
    face.today = {x, y, x + cellWidth, y + cellHeight};
    return face;
}

void CalendarFace::Paint(QPainter& painter, std::uint32_t color) const
{
    // With pen and brush of one colour an outlined rectangle is simply a filled one.
    FillBox(painter, title.left, title.top, title.right, title.bottom, color);
    for (const Line& line : lines)
        DrawLine(painter, line.x0, line.y0, line.x1, line.y1, 1, color);
    for (const Box& mark : dayMarks)
        FillBox(painter, mark.left, mark.top, mark.right, mark.bottom, color);
    FillBox(painter, today.left, today.top, today.right, today.bottom, color);
}

}  // namespace stillwave
