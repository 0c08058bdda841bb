#pragma once

#include "overlay/DateTimeText.h"
#include "platform/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

class QFont;
class QPainter;

namespace stillwave {

// The month calendar drawn by a date element: a title bar, a grid of seven columns and as many
// week rows as the month needs, and today's cell filled. Each day's cell shows its number when
// the cell is large enough for the element's font, else a small square in its top-left corner.
// Boxes are left/top inclusive, right/bottom exclusive.
struct CalendarFace {
    struct Box {
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    };
    struct Line {
        std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    int firstWeekday = 0;  // of the 1st of the month, 0 = Sunday
    int days = 0;
    int rows = 0;
    Box title;
    std::vector<Line> lines;  // horizontal lines first, then the 8 vertical ones
    std::vector<Box> dayMarks;
    std::vector<Box> dayCells;  // inside the grid lines, the 1st first
    Box today;
    int todayNumber = 0;
    std::string month;  // "January 2027", written on the title bar with the numbers

    static CalendarFace Compute(const Rect& box, const ClockTime& date);

    // Whether every day's number, written in `font`, fits inside its cell.
    bool NumbersFit(const QFont& font) const;

    // Everything in one colour (0x00BBGGRR): solid 1-pixel pen and solid fill. With a font the
    // days are numbered in it instead of marked; today's number is black or white on its cell.
    void Paint(QPainter& painter, std::uint32_t color, const QFont* numbers = nullptr) const;
};

}  // namespace stillwave
