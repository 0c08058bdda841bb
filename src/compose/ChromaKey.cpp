/*
 * Draws a captured frame over a background with the pixels near a key colour left out.
 * ComposeKeyed copies the frame, lays the background picture or plain grey into the target, and
 * then has the masked copy drawn on top. BackgroundPicture checks the file on each draw but
 * decodes it only when its identity changes, and scales it only when the rectangle's size changes.
 * Its reporting state is separate from this cache, so a lasting problem is told once while the
 * file is still checked every time.
 */
#include "compose/ChromaKey.h"

#include "frame/DibImage.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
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
    // Capped while still unsigned: a stored 4294967295 becomes 255, whereas casting first would
    // turn it into -1.
    return static_cast<std::int32_t>(std::min(settings.Number(id), kMaxTolerance));
}

}  // namespace

ChromaKeySettings ChromaKeySettings::Read(const SettingsReader& settings)
{
    ChromaKeySettings out;
    out.enabled = settings.Switch(SettingId::CKEnabled);
    out.backgroundEnabled = settings.Switch(SettingId::CKBackgroundEnabled);
    out.backgroundImage = settings.Text(SettingId::CKBackgroundImage);
    // Clears the top byte, so only the three colour bytes remain.
    out.keyColor = settings.Number(SettingId::CKKeyColor) & 0x00FFFFFFu;
    out.positive = Tolerance(settings, SettingId::CKPositive);
    out.negative = Tolerance(settings, SettingId::CKNegative);
    return out;
}

bool BackgroundPicture::Identify(const std::string& path, FileIdentity& out)
{
    // Follows symbolic links, so a link to a regular file is accepted; a directory is not. A
    // failure leaves out unchanged.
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
    // Both images are dropped before the attempt, so a failed load cannot leave the previous
    // file's picture on show.
    picture_ = QImage();
    rendered_ = QImage();
    loadError_.clear();
    Picture picture;
    if (!picture.Load(path, ImageTypeFromExtension(path))) {
        loadError_ = picture.LastError().empty() ? "The picture cannot be read" : picture.LastError();
        return false;
    }
    picture_ = picture.Image();
    if (picture_.isNull())
        loadError_ = "The picture is empty";
    return !picture_.isNull();
}

bool BackgroundPicture::Fail(const std::string& path, const std::string& problem)
{
    // The sink is called only if the path or the problem differs from the last report. The report
    // is remembered even without a sink.
    if (problemSink_ && (path != reportedPath_ || problem != reportedProblem_))
        problemSink_(path, problem);
    reportedPath_ = path;
    reportedProblem_ = problem;
    return false;
}

bool BackgroundPicture::Draw(FrameSurface& target, const Rect& rect, const std::string& path)
{
    if (!target.IsValid() || rect.IsEmpty() || rect.Width() > FrameSurface::kMaxSide ||
        rect.Height() > FrameSurface::kMaxSide)
        return false;
    FileIdentity identity;
    if (ImageTypeFromExtension(path) == ImageType::Unknown) {
        // Dropping the cache makes the file load again once it can be used, even if it returns
        // unchanged.
        Forget();
        return Fail(path, kUnknownTypeText);
    }
    if (!Identify(path, identity)) {
        Forget();
        return Fail(path, "The file does not exist");
    }
    if (!loaded_ || !(identity == identity_)) {
        identity_ = identity;
        // Set before the outcome is known: a file that cannot be decoded is not tried again on
        // each frame, only once its identity changes. Draw goes by picture_, not by the result of
        // Load.
        loaded_ = true;
        Load(path);
    }
    if (picture_.isNull())
        return Fail(path, loadError_);

    const int width = static_cast<int>(rect.Width());
    const int height = static_cast<int>(rect.Height());
    // A dropped rendering has width 0 and the rectangle is not empty, so this also holds after a
    // new load.
    if (rendered_.width() != width || rendered_.height() != height) {
        rendered_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (rendered_.isNull())
            return false;
        // A new QImage has undefined contents; without the fill, stray pixels could show through
        // transparent parts of the picture.
        rendered_.fill(Qt::transparent);
        Picture(picture_).Draw(rendered_, 0, 0, width, height);
    }
    QPainter painter(&target.Image());
    painter.drawImage(QPoint(rect.left, rect.top), rendered_);
    // An empty problem tells the sink that drawing works again, and only after a reported failure.
    if (!reportedProblem_.empty() && problemSink_)
        problemSink_(path, std::string());
    reportedPath_ = path;
    reportedProblem_.clear();
    return true;
}

void BackgroundPicture::NotWanted()
{
    // Only the memory of reports is cleared; the decoded picture stays, so switching the
    // background back on needs no new decoding for an unchanged file.
    reportedPath_.clear();
    reportedProblem_.clear();
}

void BackgroundPicture::Forget()
{
    // The reported problem is kept, or Draw would report a missing file on every frame.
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
    // The frame is copied before the target is touched, so a failed copy leaves the target as it
    // was. Whether keying is enabled is not tested here; that is up to the caller.
    DibImage image;
    if (!image.CreateFromSurface(frame))
        return false;
    // Keyed pixels show what lies under the frame here, never an earlier composition.
    const bool background = settings.backgroundEnabled && !settings.backgroundImage.empty() &&
                            background_.Draw(composed, rect, settings.backgroundImage);
    if (!background) {
        // The temporary painter ends with this statement, which matters because an image can have
        // only one active painter and more drawing follows.
        QPainter(&composed.Image())
            .fillRect(rect.left, rect.top, static_cast<int>(rect.Width()),
                      static_cast<int>(rect.Height()), QColor(kNoPictureGrey));
    }

    // Tolerances and key colour have to be in place before the mask is built. If building fails,
    // the background is already in the target.
    image.SetPositiveTolerance(settings.positive);
    image.SetNegativeTolerance(settings.negative);
    image.SetKeyColor(settings.keyColor);
    image.SetTransparent(true);
    if (!image.BuildMask(&composed, nullptr))
        return false;
    // Draw takes a pointer to a modifiable rectangle, so it gets a copy of the caller's.
    Rect place = rect;
    return image.Draw(composed, &place, false);
}

}  // namespace stillwave
