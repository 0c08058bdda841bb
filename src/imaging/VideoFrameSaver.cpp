#include "imaging/VideoFrameSaver.h"

#include "imaging/ImageFiles.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"

#include <QImage>

#include <utility>

namespace stillwave {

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
    picture.SetJpegQuality(JpegQualityOf(settings_));
    switch (SavePictureByName(picture, *path)) {
    case SaveByNameResult::Saved:
        return true;
    case SaveByNameResult::GifRefused:
        hooks_.showWarning(kGifRefusedTitle, kGifRefusedText);
        return false;
    case SaveByNameResult::UnknownType:
        hooks_.showWarning(kUnknownTypeTitle, kUnknownTypeText);
        return false;
    case SaveByNameResult::Failed:
        hooks_.showWarning("Unable to save image", picture.LastError());
        return false;
    }
    return false;
}

}  // namespace stillwave
