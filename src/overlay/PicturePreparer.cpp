#include "overlay/PicturePreparer.h"

#include "frame/DibImage.h"
#include "frame/FrameSurface.h"
#include "effects/EffectChain.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayPaint.h"

#include <QtGlobal>

#include <algorithm>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace stillwave {
namespace {

using namespace overlay_option;

constexpr std::uint32_t kMissingMarkColor = 0x0000FF;  // red

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

bool PathExists(std::string_view name)
{
    if (name.empty())
        return false;
    struct stat info {};
    return ::stat(std::string(name).c_str(), &info) == 0;
}

bool HasPicture(const OverlayElement& element)
{
    return element.picture && !element.picture->IsEmpty();
}

}  // namespace

bool NeedsPreparing(const OverlayElement& element, const Rect& box)
{
    const DibImage* picture = element.picture.get();
    if (picture && picture->IsTransparent() != ((element.F1 & IMAGE_TRANSPARENT) != 0))
        return true;
    if ((element.F1 & IMAGE_REAL_SIZE) != (element.F1AtLastLoad & IMAGE_REAL_SIZE))
        return true;
    if (!picture && PathExists(element.Data.View()))
        return true;
    if (picture && (picture->Width() != box.Width() || picture->Height() != box.Height()))
        return true;
    if (!SameIgnoringCase(element.Data.View(), element.loadedFile.View()))
        return true;
    return picture && (picture->KeyColor() != element.TransparentColor ||
                       picture->PositiveTolerance() != element.ChromaPositive ||
                       picture->NegativeTolerance() != element.ChromaNegative);
}

bool PreparePicture(OverlayElement& element, const Rect& box, const FrameSurface& target,
                    EventLog* log)
{
    element.F1AtLastLoad = element.F1;
    element.picture.reset();

    const std::string fileName(element.Data.View());
    const ImageType type = ImageTypeFromExtension(fileName);
    if (type == ImageType::Unknown)
        return false;
    Picture loaded;
    if (!loaded.Load(fileName, type)) {
        if (log)
            log->Post("Image", loaded.LastError(), {}, kSeverityError);
        return false;
    }
    if (element.chain)
        element.chain->ApplyChain(loaded);

    const bool realSize = (element.F1 & IMAGE_REAL_SIZE) != 0;
    const std::int64_t width = realSize ? loaded.Width() : box.Width();
    const std::int64_t height = realSize ? loaded.Height() : box.Height();
    FrameSurface drawn;
    if (width <= 0 || height <= 0 || width > FrameSurface::kMaxSide ||
        height > FrameSurface::kMaxSide ||
        !drawn.EnsureSize(&target, 0, 0, static_cast<std::int32_t>(width),
                          static_cast<std::int32_t>(height)))
        return false;
    // A new surface holds whatever memory it got; a picture with see-through parts lands on
    // black, as on a freshly made bitmap.
    drawn.Image().fill(Qt::black);
    if (!loaded.Draw(drawn.Image(), 0, 0, static_cast<int>(width), static_cast<int>(height)))
        return false;

    auto picture = std::make_unique<DibImage>();
    if (!picture->CreateFromSurface(drawn))
        return false;
    element.loadedFile.Set(fileName);
    picture->SetKeyColor(element.TransparentColor);
    picture->SetPositiveTolerance(element.ChromaPositive);
    picture->SetNegativeTolerance(element.ChromaNegative);
    element.picture = std::move(picture);
    return true;
}

void DrawPictureElement(OverlayElement& element, FrameSurface& target, bool editMarks,
                        EventLog* log)
{
    const Rect& box = element.rect;
    if (NeedsPreparing(element, box))
        PreparePicture(element, box, target, log);
    if (element.F1 & OPT_BACKGROUND)
        FillBox(target.Image(), box, element.BackgroundColor);

    if (HasPicture(element)) {
        DibImage& picture = *element.picture;
        picture.SetTransparent((element.F1 & IMAGE_TRANSPARENT) != 0);
        if (element.Translucency == 0)
            picture.DrawCached(&target, &box);
        else
            picture.DrawTranslucent(
                target, box,
                static_cast<std::int32_t>(std::min<std::uint32_t>(element.Translucency, 10000)),
                false);
        return;
    }
    if (editMarks)
        DottedOutline(target.Image(), box, kMissingMarkColor, 0x000000);
}

}  // namespace stillwave
