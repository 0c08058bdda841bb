#include "frame/FrameSurface.h"

#include "frame/ScreenImage.h"

#include <QPainter>
#include <QRect>

namespace stillwave {
namespace {

bool FitsQt(const Rect& rect)
{
    return !rect.IsEmpty() && rect.Width() <= FrameSurface::kMaxSide &&
           rect.Height() <= FrameSurface::kMaxSide;
}

QRect ToQRect(const Rect& rect)
{
    return QRect(rect.left, rect.top, static_cast<int>(rect.Width()),
                 static_cast<int>(rect.Height()));
}

}  // namespace

bool FrameSurface::EnsureSize(const FrameSurface* /*reference*/, const Rect& rect)
{
    if (IsValid() && rect.Width() == image_.width() && rect.Height() == image_.height())
        return true;
    Release();
    if (!FitsQt(rect))
        return false;
    QImage image(static_cast<int>(rect.Width()), static_cast<int>(rect.Height()),
                 kDisplayFormat);
    if (image.isNull())
        return false;
    image_ = std::move(image);
    rect_ = rect;
    return true;
}

bool FrameSurface::EnsureSize(const FrameSurface* reference, std::int32_t left, std::int32_t top,
                              std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0) {
        Release();
        return false;
    }
    return EnsureSize(reference, Rect::FromOriginAndSize(left, top, width, height));
}

void FrameSurface::Release()
{
    image_ = QImage();
    rect_ = Rect{};
}

bool FrameSurface::DrawTo(FrameSurface& target, const Rect& targetRect) const
{
    if (!IsValid() || !target.IsValid())
        return false;
    // A shallow copy, so drawing a surface onto itself reads the old pixels.
    const QImage source = image_;
    QPainter painter(&target.image_);
    return DrawImageTo(painter, source, targetRect);
}

bool FrameSurface::DrawTo(QPainter& painter, const Rect& targetRect) const
{
    if (!IsValid())
        return false;
    painter.save();
    const bool drawn = DrawImageTo(painter, image_, targetRect);
    painter.restore();
    return drawn;
}

bool FrameSurface::DrawImageTo(QPainter& painter, const QImage& source, const Rect& targetRect)
{
    // The source is opaque, so the painter's ordinary blending copies it; no composition mode
    // is set, which a printer's painter would not support.
    if (!FitsQt(targetRect))
        return false;
    if (targetRect.Width() == source.width() && targetRect.Height() == source.height()) {
        painter.drawImage(QPoint(targetRect.left, targetRect.top), source);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(ToQRect(targetRect), source);
    }
    return true;
}

bool FrameSurface::CopyFrom(const FrameSurface* source, const Rect* sourceRect)
{
    if (source)
        return source->IsValid() && CopyFromImage(source->image_, sourceRect);

    const QImage screen = GrabScreenClientArea();
    if (screen.isNull())
        return false;
    const Rect screenRect{0, 0, screen.width(), screen.height()};
    const Rect& rect = sourceRect ? *sourceRect : screenRect;
    if (!IsValid() && !EnsureSize(nullptr, rect))
        return false;
    return CopyFromImage(screen, &rect);
}

bool FrameSurface::CopyFromImage(const QImage& source, const Rect* sourceRect)
{
    if (!IsValid() || source.isNull())
        return false;
    if (sourceRect && sourceRect->IsEmpty())
        return false;
    // QImage::copy makes a separate image (so a surface may copy from itself) and fills what
    // lies outside the source with black.
    QImage part;
    if (!sourceRect || (sourceRect->Width() == Width() && sourceRect->Height() == Height())) {
        const QPoint origin = sourceRect ? QPoint(sourceRect->left, sourceRect->top) : QPoint();
        part = source.copy(QRect(origin, image_.size()));
    } else {
        if (!FitsQt(*sourceRect))
            return false;
        // The smooth scaler averages areas when shrinking, which suits screen shots far better
        // than a bilinear stretch.
        part = source.copy(ToQRect(*sourceRect))
                   .scaled(image_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (part.isNull())
        return false;
    part = std::move(part).convertToFormat(kDisplayFormat);
    part.setDevicePixelRatio(1.0);  // pixels are copied as pixels, whatever the screen's scale
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), part);
    return true;
}

}  // namespace stillwave
