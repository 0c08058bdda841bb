#pragma once

#include "overlay/DateTimeText.h"
#include "platform/Rect.h"

#include <array>
#include <cstdint>

class QPainter;

namespace stillwave {

// The analog clock drawn by a time element: twelve hour dots on an ellipse filling the box less
// 4 pixels on each side, and hour, minute and second hands, each with a shadow moved by the
// element's `Shadow`. Angles run clockwise on screen from three o'clock.
struct ClockFace {
    struct Hand {
        std::int64_t startX = 0, startY = 0;
        std::int64_t endX = 0, endY = 0;
        int width = 1;
    };
    enum HandIndex { Hour = 0, Minute = 1, Second = 2 };

    std::int64_t centerX = 0, centerY = 0;
    std::int64_t radiusX = 0, radiusY = 0;
    int dotRadius = 1;
    std::array<std::int64_t, 12> dotX{};  // dot centres, three o'clock first
    std::array<std::int64_t, 12> dotY{};
    std::array<Hand, 3> hands{};
    std::array<Hand, 3> shadowHands{};
    std::int64_t shadow = 0;  // the shadow dots' offset

    static ClockFace Compute(const Rect& box, std::int32_t shadow, const ClockTime& time);

    // Shadow dots and hands in 0x323232, then the dots and hands in `color` (0x00BBGGRR).
    void Paint(QPainter& painter, std::uint32_t color) const;
};

}  // namespace stillwave
