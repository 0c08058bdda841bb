#include "overlay/ClockFace.h"

#include "overlay/OverlayPaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace stillwave {
namespace {

constexpr std::uint32_t kShadowColor = 0x323232;

constexpr double kHourDotStep = 0.5235987756666667;  // 30 degrees
constexpr double kHalfMinute = 0.008726646261111111;  // per minute of the hour hand's 720
constexpr double kTenthDegree = 0.0017453292522222224;  // per second of the minute hand's 3600
constexpr double kSixDegrees = 0.10471975513333334;  // per second of the second hand's 60

std::int64_t Trunc(double value)
{
    // Far outside any surface; keeps the conversion defined for absurd boxes.
    return static_cast<std::int64_t>(std::clamp(value, -1e15, 1e15));
}

struct HandShape {
    double length;   // of the radius
    int percent;     // width in hundredths of the smaller radius
    int minWidth;
};
constexpr HandShape kShapes[3] = {{0.4, 4, 3}, {0.8, 3, 2}, {0.8, 2, 1}};

ClockFace::Hand MakeHand(std::int64_t x, std::int64_t y, double angle, std::int64_t rx,
                         std::int64_t ry, const HandShape& shape)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    ClockFace::Hand hand;
    hand.endX = x + Trunc(c * static_cast<double>(rx) * shape.length);
    hand.endY = y + Trunc(s * static_cast<double>(ry) * shape.length);
    hand.startX = Trunc(static_cast<double>(x) + c * 0.04 * static_cast<double>(rx));
    hand.startY = Trunc(static_cast<double>(y) + s * 0.04 * static_cast<double>(ry));
    const std::int64_t width =
        Trunc(0.01 * shape.percent * static_cast<double>(std::min(rx, ry)));
    hand.width = static_cast<int>(std::clamp<std::int64_t>(width, shape.minWidth, 4096));
    return hand;
}

void PaintHand(QPainter& painter, const ClockFace::Hand& hand, std::uint32_t color)
{
    DrawLine(painter, hand.startX, hand.startY, hand.endX, hand.endY, hand.width, color);
}

}  // namespace

ClockFace ClockFace::Compute(const Rect& box, std::int32_t shadow, const ClockTime& time)
{
    ClockFace face;
    const std::int64_t left = std::int64_t{box.left} + 4;
    const std::int64_t top = std::int64_t{box.top} + 4;
    const std::int64_t width = box.Width() - 8;
    const std::int64_t height = box.Height() - 8;
    face.centerX = left + width / 2;
    face.centerY = top + height / 2;
    face.radiusX = width / 2;
    face.radiusY = height / 2;
    face.shadow = shadow;
    const std::int64_t rx = face.radiusX;
    const std::int64_t ry = face.radiusY;

    face.dotRadius = static_cast<int>(
        std::clamp<std::int64_t>(Trunc(0.3 * static_cast<double>(std::min(rx, ry) / 4)), 1, 4096));
    for (int i = 0; i < 12; ++i) {
        const double a = i * kHourDotStep;
        face.dotX[i] = face.centerX + Trunc(std::cos(a) * static_cast<double>(rx));
        face.dotY[i] = face.centerY + Trunc(std::sin(a) * static_cast<double>(ry));
    }

    // The offsets put twelve o'clock at the top.
    const double angles[3] = {
        ((time.hour % 12 + 9) * 60 + time.minute) % 720 * kHalfMinute,
        ((time.minute + 45) * 60 + time.second) % 3600 * kTenthDegree,
        (time.second + 45) % 60 * kSixDegrees,
    };
    for (int i = 0; i < 3; ++i) {
        face.shadowHands[i] =
            MakeHand(face.centerX + shadow, face.centerY + shadow, angles[i], rx, ry, kShapes[i]);
        face.hands[i] = MakeHand(face.centerX, face.centerY, angles[i], rx, ry, kShapes[i]);
    }
    return face;
}

void ClockFace::Paint(QPainter& painter, std::uint32_t color) const
{
    const std::int64_t d = dotRadius;
    for (int i = 0; i < 12; ++i) {
        FillEllipse(painter, dotX[i] + shadow - d, dotY[i] + shadow - d, dotX[i] + shadow + d,
                    dotY[i] + shadow + d, kShadowColor);
        FillEllipse(painter, dotX[i] - d, dotY[i] - d, dotX[i] + d, dotY[i] + d, color);
    }
    for (const Hand& hand : shadowHands)
        PaintHand(painter, hand, kShadowColor);
    for (const Hand& hand : hands)
        PaintHand(painter, hand, color);
}

}  // namespace stillwave
