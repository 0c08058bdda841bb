#pragma once

#include "platform/Rect.h"

#include <QImage>

#include <cstdint>

class QPainter;

namespace stillwave {

// An off-screen drawing surface: a bitmap in the display format (32-bit RGB, the fourth byte
// always 0xFF) and the rectangle it was made for. Frames are captured into one, composed in one,
// painted from one and published from one; callers draw on Image() with a QPainter.
//
// Every surface of the program is made with origin (0, 0), so the rectangle is the surface's own
// extent. Contents are not cleared on creation or on reuse: whoever fills a surface paints all of
// it.
class FrameSurface {
public:
    static constexpr QImage::Format kDisplayFormat = QImage::Format_RGB32;
    // Larger sides are refused rather than allocated.
    static constexpr std::int32_t kMaxSide = 32767;

    // Keeps the current bitmap when its width and height both equal the rectangle's; only the
    // size decides, so another origin with the same size keeps the bitmap AND its old rectangle.
    // Otherwise makes a new bitmap of the rectangle's size. Every surface is in the display
    // format, so `reference` (the surface this one should be compatible with; null for the
    // screen) does not change the result. Fails, holding nothing, on an empty or oversized
    // rectangle or when the bitmap cannot be allocated.
    bool EnsureSize(const FrameSurface* reference, const Rect& rect);
    bool EnsureSize(const FrameSurface* reference, std::int32_t left, std::int32_t top,
                    std::int32_t width, std::int32_t height);
    void Release();

    // Copies the whole surface into `targetRect` of `target`: 1:1 at its top-left corner when the
    // sizes match, otherwise stretched without smoothing (nearest neighbour). Fails when either
    // surface is absent or the target rectangle is empty.
    bool DrawTo(FrameSurface& target, const Rect& targetRect) const;
    // The same onto any paint device (a window, a printer).
    bool DrawTo(QPainter& painter, const Rect& targetRect) const;

    // Fills this surface from `source`, or from the screen when `source` is null (see
    // CopyFromImage). For the screen the source rectangle defaults to the whole client area of
    // the primary display and a surface that does not exist yet is first sized to it; the call
    // fails when no screen can be read.
    bool CopyFrom(const FrameSurface* source, const Rect* sourceRect);
    // With no source rectangle, or one of this surface's size, copies 1:1 from the rectangle's
    // top-left corner ((0, 0) without one); otherwise stretches the source rectangle into the
    // whole surface with smoothing. Parts of the rectangle outside the source come out black.
    // Fails when this surface is absent or the source is null or the rectangle empty.
    bool CopyFromImage(const QImage& source, const Rect* sourceRect);

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    const Rect& Rectangle() const { return rect_; }
    bool IsValid() const { return !image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

private:
    static bool DrawImageTo(QPainter& painter, const QImage& source, const Rect& targetRect);

    QImage image_;
    Rect rect_;
};

}  // namespace stillwave
