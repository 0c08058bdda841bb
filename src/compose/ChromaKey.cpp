#include "compose/ChromaKey.h"

#include "frame/DibImage.h"
#include "config/Settings.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"

#include <QPainter>

#include <sys/stat.h>

#include <algorithm>

namespace stillwave {
namespace {

constexpr std::uint32_t kMaxTolerance = 255;

std::int32_t Tolerance(const SettingsReader& settings, SettingId id)
{
    return static_cast<std::int32_t>(std::min(settings.Number(id), kMaxTolerance));
}

}  // namespace

ChromaKeySettings ChromaKeySettings::Read(const SettingsReader& settings)
{
    ChromaKeySettings out;
    out.enabled = settings.Switch(SettingId::CKEnabled);
    out.backgroundEnabled = settings.Switch(SettingId::CKBackgroundEnabled);
    out.backgroundImage = settings.Text(SettingId::CKBackgroundImage);
    out.keyColor = settings.Number(SettingId::CKKeyColor) & 0x00FFFFFFu;
    out.positive = Tolerance(settings, SettingId::CKPositive);
    out.negative = Tolerance(settings, SettingId::CKNegative);
    return out;
}

bool BackgroundPicture::Identify(const std::string& path, FileIdentity& out)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    out.path = path;
    out.device = static_cast<std::uint64_t>(info.st_dev);
    out.inode = static_cast<std::uint64_t>(info.st_ino);
    out.size = static_cast<std::int64_t>(info.st_size);
    out.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                     info.st_mtim.tv_nsec;
    return true;
}

bool BackgroundPicture::Load(const std::string& path)
{
    picture_ = QImage();
    rendered_ = QImage();
    const ImageType type = ImageTypeFromExtension(path);
    if (type == ImageType::Unknown)
        return false;
    Picture picture;
    if (!picture.Load(path, type))
        return false;
    picture_ = picture.Image();
    return !picture_.isNull();
}

bool BackgroundPicture::Draw(FrameSurface& target, const Rect& rect, const std::string& path)
{
    if (!target.IsValid() || rect.IsEmpty() || rect.Width() > FrameSurface::kMaxSide ||
        rect.Height() > FrameSurface::kMaxSide)
        return true;
    FileIdentity identity;
    if (ImageTypeFromExtension(path) == ImageType::Unknown || !Identify(path, identity)) {
        Forget();
        return true;
    }
    if (!loaded_ || !(identity == identity_)) {
        identity_ = identity;
        loaded_ = true;
        Load(path);
    }
    if (picture_.isNull())
        return true;

    const int width = static_cast<int>(rect.Width());
    const int height = static_cast<int>(rect.Height());
    if (rendered_.width() != width || rendered_.height() != height) {
        rendered_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (rendered_.isNull())
            return true;
        rendered_.fill(Qt::transparent);
        Picture(picture_).Draw(rendered_, 0, 0, width, height);
    }
    QPainter painter(&target.Image());
    painter.drawImage(QPoint(rect.left, rect.top), rendered_);
    return true;
}

void BackgroundPicture::Forget()
{
    identity_ = FileIdentity{};
    loaded_ = false;
    picture_ = QImage();
    rendered_ = QImage();
}

bool ChromaKey::ComposeKeyed(const FrameSurface& frame, FrameSurface& composed, const Rect& rect,
                             const ChromaKeySettings& settings)
{
    if (!composed.IsValid() || !frame.IsValid() || rect.IsEmpty())
        return false;
    DibImage image;
    if (!image.CreateFromSurface(frame))
        return false;
    if (settings.backgroundEnabled && !settings.backgroundImage.empty())
        DrawBackgroundPicture(composed, rect, settings.backgroundImage);

    image.SetPositiveTolerance(settings.positive);
    image.SetNegativeTolerance(settings.negative);
    image.SetKeyColor(settings.keyColor);
    image.SetTransparent(true);
    if (!image.BuildMask(&composed, nullptr))
        return false;
    Rect place = rect;
    return image.Draw(composed, &place, false);
}

}  // namespace stillwave
