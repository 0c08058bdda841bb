#include "imaging/Picture.h"

#include "imaging/ImageCodec.h"
#include "imaging/PictureFile.h"

#include <QPainter>

#include <span>
#include <utility>

namespace stillwave {

namespace {

const char kUnsupported[] = "Unsupported operation for this format";
const char kEmptyImage[] = "Empty image";

}  // namespace

Picture::Picture(QImage image) : image_(image.convertToFormat(QImage::Format_ARGB32)) {}

void Picture::SetJpegQuality(std::uint8_t quality)
{
    quality_ = quality == 0 ? 1 : quality;
}

bool Picture::CreateFromImage(const QImage& bitmap)
{
    image_ = QImage();
    if (bitmap.isNull())
        return Fail(kEmptyImage);
    // A deep copy even when no conversion is needed: the bitmap may wrap memory its owner goes
    // on drawing into.
    QImage copy = bitmap.format() == QImage::Format_ARGB32
                      ? bitmap.copy()
                      : bitmap.convertToFormat(QImage::Format_ARGB32);
    if (copy.isNull())
        return Fail("Out of memory");
    image_ = std::move(copy);
    return true;
}

bool Picture::Load(const std::string& path, ImageType type)
{
    if (!CodecFor(type))
        return Fail(kUnsupported);
    std::string bytes;
    std::string error;
    if (!ReadPictureFile(path, bytes, error))
        return Fail(std::move(error));
    return Decode(bytes.data(), bytes.size(), type);
}

bool Picture::Save(const std::string& path, ImageType type)
{
    std::string bytes;
    if (!Encode(type, bytes))
        return false;
    std::string error;
    if (!WritePictureFile(path, bytes, error))
        return Fail(std::move(error));
    return true;
}

bool Picture::Encode(ImageType type, std::string& out)
{
    const ImageCodec* codec = CodecFor(type);
    if (!codec)
        return Fail(kUnsupported);
    if (!IsValid())
        return Fail(kEmptyImage);
    std::string error;
    std::string bytes;
    if (!codec->Encode(image_, EncodeOptions{quality_}, bytes, error))
        return Fail(std::move(error));
    out = std::move(bytes);
    return true;
}

bool Picture::Decode(const void* data, std::size_t length, ImageType type)
{
    const ImageCodec* codec = CodecFor(type);
    if (!codec)
        return Fail(kUnsupported);
    if (!data && length > 0)
        return Fail("Invalid data");
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), length);
    QImage decoded;
    std::string error;
    if (!codec->Decode(bytes, decoded, error))
        return Fail(std::move(error));
    // Codecs promise Format_ARGB32; converting again costs nothing when they keep it.
    image_ = decoded.convertToFormat(QImage::Format_ARGB32);
    return true;
}

bool Picture::Draw(QImage& target, int left, int top, int width, int height) const
{
    if (!IsValid()) {
        lastError_ = kEmptyImage;
        return false;
    }
    if (target.isNull()) {
        lastError_ = "Empty target";
        return false;
    }
    const int drawWidth = width < 0 ? image_.width() : width;
    const int drawHeight = height < 0 ? image_.height() : height;
    if (drawWidth == 0 || drawHeight == 0)
        return true;
    QPainter painter(&target);
    if (!painter.isActive()) {
        lastError_ = "Cannot draw into this target";
        return false;
    }
    const QRect area(left, top, drawWidth, drawHeight);
    // Shrinking goes through QImage::scaled, which averages every source pixel; the painter's own
    // smooth transform samples only a few and would alias.
    if (std::int64_t{drawWidth} * drawHeight <= std::int64_t{image_.width()} * image_.height()) {
        painter.drawImage(area.topLeft(), image_.scaled(drawWidth, drawHeight,
                                                        Qt::IgnoreAspectRatio,
                                                        Qt::SmoothTransformation));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, image_);
    }
    return true;
}

void Picture::Clear()
{
    image_ = QImage();
}

bool Picture::Fail(std::string text)
{
    lastError_ = std::move(text);
    return false;
}

}  // namespace stillwave
