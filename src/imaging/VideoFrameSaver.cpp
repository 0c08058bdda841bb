#include "imaging/VideoFrameSaver.h"

#include "imaging/ImageFiles.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"

#include <QImage>

#include <utility>

namespace stillwave {
namespace {

bool IsGif(const std::string& path)
{
    std::string extension = ExtensionOf(path);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return extension == "gif";
}

}  // namespace

VideoFrameSaver::VideoFrameSaver(Hooks hooks, EventLog& log, const SettingsReader& settings)
    : hooks_(std::move(hooks)), log_(log), settings_(settings)
{
}

bool VideoFrameSaver::Run()
{
    if (hooks_.grabFreshFrame)
        hooks_.grabFreshFrame();
    const QImage* frame = hooks_.composedFrame ? hooks_.composedFrame() : nullptr;
    if (!frame || frame->isNull())
        return false;
    const std::optional<std::string> path = hooks_.askFileName();
    if (!path)
        return false;

    Picture picture;
    if (!picture.CreateFromImage(*frame)) {
        // Reported, and the type checks below still run, as they would for any other picture.
        log_.Post("Image", picture.LastError(), "", kSeverityError);
        hooks_.showError(picture.LastError());
    }
    if (IsGif(*path)) {
        hooks_.showWarning("Unsupported Image Type",
                           "GIF/LZW not supported due to Unisys patent enforcement");
        return false;
    }
    const ImageType type = ImageTypeFromExtension(*path);
    if (type == ImageType::Unknown) {
        hooks_.showWarning("Unknown Image Type", "Unrecognized file extention");
        return false;
    }
    picture.SetJpegQuality(JpegQualityOf(settings_));
    if (!picture.Save(*path, type)) {
        hooks_.showWarning("Unable to save image", picture.LastError());
        return false;
    }
    return true;
}

}  // namespace stillwave
