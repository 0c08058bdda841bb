#include "overlay/ElementCanvas.h"

#include "frame/DibImage.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayPaint.h"

#include <algorithm>

namespace stillwave {

bool ElementCanvas::Begin(FrameSurface& target, const OverlayElement& element)
{
    target_ = &target;
    layered_ = element.Translucency > 0;
    box_ = element.rect;
    if (layered_) {
        visible_ = Rect{std::max(element.rect.left, 0), std::max(element.rect.top, 0),
                        std::min(element.rect.right, target.Width()),
                        std::min(element.rect.bottom, target.Height())};
        if (visible_.IsEmpty() || !layer_.EnsureSize(&target, 0, 0,
                                                     static_cast<std::int32_t>(visible_.Width()),
                                                     static_cast<std::int32_t>(visible_.Height())))
            return false;
        box_ = Offset(element.rect, -std::int64_t{visible_.left}, -std::int64_t{visible_.top});
    }

    if (element.F1 & overlay_option::OPT_BACKGROUND)
        FillBox(Surface().Image(), box_, element.BackgroundColor);
    else if (layered_)
        layer_.Image().fill(Qt::black);
    return true;
}

void ElementCanvas::Finish(const OverlayElement& element)
{
    if (!layered_)
        return;
    DibImage image;
    if (!image.CreateFromSurface(layer_))
        return;
    if (!(element.F1 & overlay_option::OPT_BACKGROUND)) {
        image.SetTransparent(true);
        image.SetKeyColor(0x000000);
        image.SetPositiveTolerance(0);
        image.SetNegativeTolerance(0);
        image.BuildMask(target_, nullptr);
    }
    image.DrawTranslucent(*target_, visible_, static_cast<std::int32_t>(
                                                  std::min<std::uint32_t>(element.Translucency,
                                                                          10000)),
                          true);
}

}  // namespace stillwave
