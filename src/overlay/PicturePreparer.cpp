#include "overlay/PicturePreparer.h"

#include "frame/DibImage.h"
#include "frame/FrameSurface.h"
#include "effects/EffectChain.h"
#include "imaging/CodecSupport.h"
#include "imaging/ImageCodec.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "overlay/DecodedPicture.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayPaint.h"
#include "platform/AsciiCase.h"

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

namespace stillwave {
namespace {

using namespace overlay_option;

constexpr std::uint32_t kMissingMarkColor = 0x0000FF;  // red

FileStamp StampOf(std::string_view name)
{
    FileStamp stamp;
    struct stat info {};
    if (name.empty() || ::stat(std::string(name).c_str(), &info) != 0)
        return stamp;
    const auto nanoseconds = [](const timespec& time) {
        return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
    };
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.mode = info.st_mode;
    stamp.size = info.st_size;
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.changedNs = nanoseconds(info.st_ctim);
    return stamp;
}

bool HasPicture(const OverlayElement& element)
{
    return element.picture && !element.picture->IsEmpty();
}

bool RealSize(const OverlayElement& element) { return (element.F1 & IMAGE_REAL_SIZE) != 0; }

// The part of a drawing of width x height, placed at the box's top-left corner, that lies on a
// surface of extent `bounds`, in the drawing's own coordinates. Empty when nothing lies on the
// surface, or when the drawing or that part is larger than any picture is allowed to be (the
// decoders' pixel limit): a box far larger than the frame must not cost its own size in memory.
Rect PartOnSurface(std::int64_t width, std::int64_t height, const Rect& box, const Rect& bounds)
{
    if (width <= 0 || height <= 0 || width > FrameSurface::kMaxSide ||
        height > FrameSurface::kMaxSide)
        return {};
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{bounds.left} - box.left, 0);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{bounds.top} - box.top, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{bounds.right} - box.left, width);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{bounds.bottom} - box.top, height);
    if (left >= right || top >= bottom || (right - left) * (bottom - top) > kMaxImagePixels)
        return {};
    return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
}

// The size the whole picture is drawn at: the box's, or under real size the loaded picture's own.
std::int64_t DrawingWidth(const OverlayElement& element, const Rect& box)
{
    return RealSize(element) ? element.loadedWidth : box.Width();
}
std::int64_t DrawingHeight(const OverlayElement& element, const Rect& box)
{
    return RealSize(element) ? element.loadedHeight : box.Height();
}

// Whether the last attempt failed to load the file Data names. Such a file is tried again only
// once it has changed: retrying it unchanged would decode (and report) the same failure on every
// frame.
bool FailedBefore(const OverlayElement& element)
{
    return !element.picture && !element.failedFile.empty() &&
           element.failedFile == element.Data.View();
}

// Formats whose fourth channel is coverage. Other 32-bit files (BMP among them) often hold
// zeros there, so for them it is ignored as it always was.
bool KeepsAlpha(ImageType type, const Picture& loaded)
{
    const bool alphaFormat =
        type == ImageType::Png || type == ImageType::Tga || type == ImageType::Ico;
    return alphaFormat && HasTranslucentPixels(loaded.Image());
}

// The part of the drawing on the surface, scaled as for the whole drawing and shifted so that
// only that part lands in `picture`; see-through parts land on black, as on a freshly made
// bitmap.
bool DrawOnBlack(const Picture& loaded, const Rect& part, std::int64_t width, std::int64_t height,
                 const FrameSurface& target, DibImage& picture)
{
    FrameSurface drawn;
    if (!drawn.EnsureSize(&target, 0, 0, static_cast<std::int32_t>(part.Width()),
                          static_cast<std::int32_t>(part.Height())))
        return false;
    // A new surface holds whatever memory it got.
    drawn.Image().fill(Qt::black);
    return loaded.Draw(drawn.Image(), -part.left, -part.top, static_cast<int>(width),
                       static_cast<int>(height)) &&
           picture.CreateFromSurface(drawn);
}

// As DrawOnBlack, keeping the picture's own colours and its coverage beside them.
bool DrawWithAlpha(const Picture& loaded, const Rect& part, std::int64_t width,
                   std::int64_t height, DibImage& picture)
{
    QImage drawn(static_cast<int>(part.Width()), static_cast<int>(part.Height()),
                 QImage::Format_ARGB32);
    if (drawn.isNull())
        return false;
    drawn.fill(Qt::transparent);
    if (!loaded.Draw(drawn, -part.left, -part.top, static_cast<int>(width),
                     static_cast<int>(height)) ||
        !picture.CreateFromBitmap(drawn))
        return false;
    std::vector<std::uint8_t> alpha(std::size_t(drawn.width()) * std::size_t(drawn.height()));
    auto out = alpha.begin();
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        out = std::transform(row, row + drawn.width(), out,
                             [](QRgb pixel) { return static_cast<std::uint8_t>(qAlpha(pixel)); });
    }
    picture.SetAlpha(std::move(alpha));
    return true;
}

// The file's picture as decoded, before the element's chain: the element's own copy while the
// file still has the stamp it was read with, else the file read again (and kept in its place).
// A copy shares the kept pixels until the chain writes to them.
bool LoadDecoded(OverlayElement& element, const std::string& fileName, ImageType type,
                 const FileStamp& stamp, Picture& loaded)
{
    const DecodedPicture* kept = element.decoded.get();
    if (kept && stamp.exists && kept->stamp == stamp && kept->path == fileName) {
        loaded = kept->picture;
        return true;
    }
    element.decoded.reset();
    if (!loaded.Load(fileName, type))
        return false;
    element.decoded = std::make_unique<DecodedPicture>(DecodedPicture{fileName, stamp, loaded});
    return true;
}

}  // namespace

bool NeedsPreparing(const OverlayElement& element, const Rect& box, const Rect& bounds)
{
    if (FailedBefore(element))
        return StampOf(element.failedFile) != element.failedStamp;
    const DibImage* picture = element.picture.get();
    if (picture && picture->IsTransparent() != ((element.F1 & IMAGE_TRANSPARENT) != 0))
        return true;
    if ((element.F1 & IMAGE_REAL_SIZE) != (element.F1AtLastLoad & IMAGE_REAL_SIZE))
        return true;
    if (!EqualsIgnoringAsciiCase(element.Data.View(), element.loadedFile.View()))
        return true;

    // The file is the one last loaded, with the same real-size choice, so the drawing size is
    // known without loading it again.
    const std::int64_t width = DrawingWidth(element, box);
    const std::int64_t height = DrawingHeight(element, box);
    const Rect part = PartOnSurface(width, height, box, bounds);
    if (!picture)
        return !part.IsEmpty() && StampOf(element.Data.View()).exists;
    if (width != element.drawnWidth || height != element.drawnHeight ||
        part != element.preparedPart || picture->Width() != part.Width() ||
        picture->Height() != part.Height())
        return true;
    return picture->KeyColor() != element.TransparentColor ||
           picture->PositiveTolerance() != element.ChromaPositive ||
           picture->NegativeTolerance() != element.ChromaNegative;
}

bool PreparePicture(OverlayElement& element, const Rect& box, const FrameSurface& target,
                    EventLog* log)
{
    element.F1AtLastLoad = element.F1;
    element.picture.reset();

    const std::string fileName(element.Data.View());
    const ImageType type = ImageTypeFromExtension(fileName);
    if (type == ImageType::Unknown) {
        element.decoded.reset();  // no picture file named any more
        return false;
    }
    // Stamped before reading: a change while it is read shows as a change on the next frame.
    const FileStamp stamp = StampOf(fileName);
    Picture loaded;
    if (!LoadDecoded(element, fileName, type, stamp, loaded)) {
        element.failedFile = fileName;
        element.failedStamp = stamp;
        if (log)
            log->Post("Image", loaded.LastError(), {}, kSeverityError);
        return false;
    }
    element.failedFile.clear();
    if (element.chain && !element.chain->IsEmpty()) {
        // The chain works in its own buffer, kept from one preparing to the next; the decoded
        // file stays as it was read.
        const QImage& changed = element.chain->ApplyToCopy(loaded.Image());
        if (!changed.isNull())
            loaded = Picture(changed);
        else
            element.chain->ApplyChain(loaded);  // no room for the copy: work on the own one
    }
    // Remembered even when nothing is made below, so that the same drawing is not tried again.
    element.loadedFile.Set(fileName);
    element.loadedWidth = loaded.Width();
    element.loadedHeight = loaded.Height();

    const std::int64_t width = DrawingWidth(element, box);
    const std::int64_t height = DrawingHeight(element, box);
    const Rect part =
        PartOnSurface(width, height, box, Rect{0, 0, target.Width(), target.Height()});
    if (part.IsEmpty())
        return false;
    auto picture = std::make_unique<DibImage>();
    const bool made = KeepsAlpha(type, loaded)
                          ? DrawWithAlpha(loaded, part, width, height, *picture)
                          : DrawOnBlack(loaded, part, width, height, target, *picture);
    if (!made)
        return false;
    picture->SetKeyColor(element.TransparentColor);
    picture->SetPositiveTolerance(element.ChromaPositive);
    picture->SetNegativeTolerance(element.ChromaNegative);
    element.picture = std::move(picture);
    element.drawnWidth = static_cast<std::int32_t>(width);
    element.drawnHeight = static_cast<std::int32_t>(height);
    element.preparedPart = part;
    return true;
}

void DrawPictureElement(OverlayElement& element, FrameSurface& target, bool editMarks,
                        EventLog* log)
{
    const Rect& box = element.rect;
    const Rect bounds{0, 0, target.Width(), target.Height()};
    if (NeedsPreparing(element, box, bounds))
        PreparePicture(element, box, target, log);
    if (element.F1 & OPT_BACKGROUND)
        FillBox(target.Image(), box, element.BackgroundColor);

    if (HasPicture(element)) {
        DibImage& picture = *element.picture;
        picture.SetTransparent((element.F1 & IMAGE_TRANSPARENT) != 0);
        // The picture starts where its part of the drawing does, and is cut to the box (and the
        // surface) from there.
        const Rect& part = element.preparedPart;
        const Rect place{static_cast<std::int32_t>(std::int64_t{box.left} + part.left),
                         static_cast<std::int32_t>(std::int64_t{box.top} + part.top),
                         std::min(box.right, bounds.right), std::min(box.bottom, bounds.bottom)};
        if (element.Translucency == 0)
            picture.DrawCached(&target, &place);
        else
            picture.DrawTranslucent(
                target, place,
                static_cast<std::int32_t>(std::min<std::uint32_t>(element.Translucency, 10000)),
                false);
        return;
    }
    if (editMarks)
        DottedOutline(target.Image(), box, kMissingMarkColor, 0x000000);
}

}  // namespace stillwave
