/*
 * Paints digits and colons as filled rectangles, one cell per character from left to right.
 * Measuring and drawing step by the same cell width, so the two agree on any text. All sizes are
 * whole-pixel fractions of the digit height.
 */
#include "frame/SegmentDigits.h"

#include <QPainter>

#include <algorithm>

namespace stillwave {
namespace {

// Segment bits: a top, b upper right, c lower right, d bottom, e lower left, f upper left,
// g middle.
constexpr unsigned char kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                              0x6D, 0x7D, 0x07, 0x7F, 0x6F};

int CellWidth(int digitHeight, char c)
{
    // At height 40 a digit takes 30 pixels and a colon 10. The figure itself is only 20 wide,
    // which leaves the gap to the next one.
    return c == ':' ? digitHeight / 4 : digitHeight * 3 / 4;
}

// `digit` must be 0..9, as it indexes the table unchecked.
void DrawDigit(QPainter& painter, int x, int y, int h, int digit, const QColor& color)
{
    const int w = h / 2;
    const int t = std::max(1, h / 10);
    // An odd height gives its spare row to the lower half: 41 splits into 20 and 21.
    const int half = h / 2;
    const QRect segments[7] = {
        {x, y, w, t},                      // a
        {x + w - t, y, t, half},           // b
        {x + w - t, y + half, t, h - half},// c
        {x, y + h - t, w, t},              // d
        {x, y + half, t, h - half},        // e
        {x, y, t, half},                   // f
        {x, y + half - t / 2, w, t}};      // g
    for (int s = 0; s < 7; ++s)
        if (kDigitSegments[digit] & (1 << s))
            painter.fillRect(segments[s], color);
}

}  // namespace

int SegmentTextWidth(int digitHeight, std::string_view text)
{
    int width = 0;
    for (char c : text)
        width += CellWidth(digitHeight, c);
    return width;
}

int DrawSegmentText(QPainter& painter, int x, int y, int digitHeight, std::string_view text,
                    const QColor& color)
{
    const int start = x;
    const int t = std::max(1, digitHeight / 10);
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            DrawDigit(painter, x, y, digitHeight, c - '0', color);
        } else if (c == ':') {
            // At height 40 the dots are 4 pixels square, 3 in from the cell's left edge, with 10
            // rows free above and below the pair.
            const int dotX = x + (CellWidth(digitHeight, c) - t) / 2;
            painter.fillRect(dotX, y + digitHeight / 4, t, t, color);
            painter.fillRect(dotX, y + digitHeight * 3 / 4 - t, t, t, color);
        }
        x += CellWidth(digitHeight, c);
    }
    return x - start;
}

}  // namespace stillwave
