#include "compose/ScreenShot.h"

#include "frame/FrameSurface.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"

#include <string>

namespace stillwave {

bool TakeScreenShot(FrameSurface& surface, std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0 || width > kMaxScreenShotSide || height > kMaxScreenShotSide)
        return false;
    const Rect rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    if (!surface.EnsureSize(nullptr, rect))
        return false;
    return surface.CopyFrom(nullptr, nullptr);
}

bool PublishingScreenShot(FrameSurface& surface, const SettingsReader& settings, EventLog& log)
{
    if (!TakeScreenShot(surface, settings.Number(SettingId::SShotWidth),
                        settings.Number(SettingId::SShotHeight)))
        return false;
    if (!settings.Switch(SettingId::SShotToDisk))
        return true;
    const std::string path = settings.Text(SettingId::SShotDiskFile);
    if (path.empty())
        return true;

    Picture picture;
    if (!picture.CreateFromImage(surface.Image())) {
        log.Post("Image", picture.LastError(), "", kSeverityError);
        return true;
    }
    picture.SetJpegQuality(JpegQualityOf(settings));
    if (SavePictureByName(picture, path) == SaveByNameResult::Failed)
        log.Post("Image", picture.LastError(), "", kSeverityError);
    return true;
}

}  // namespace stillwave
