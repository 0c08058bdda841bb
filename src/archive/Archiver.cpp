#include "archive/Archiver.h"

#include "archive/PictureArchive.h"
#include "archive/Timelapse.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"

#include <QTimer>

#include <sys/stat.h>

namespace stillwave {
namespace {

constexpr char kLogTitle[] = "Archive";
// The daily video is looked for this often, so it starts within a minute of its time.
constexpr int kDailyCheckMs = 60 * 1000;
// Pictures waiting to be written: past this the disk is too slow and a period is passed over.
constexpr std::size_t kMaxWaitingPictures = 2;
// Longest video handed to the destinations: what an upload queue takes.
constexpr std::uint64_t kMaxPublishedVideoBytes = 64ull * 1024 * 1024;

std::string DayText(std::time_t day)
{
    std::tm local{};
    localtime_r(&day, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::optional<std::string> ReadWhole(const std::string& path, std::uint64_t maxBytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return std::nullopt;
    std::string bytes;
    char buffer[64 * 1024];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= maxBytes)
        bytes.append(buffer, got);
    std::fclose(file);
    if (bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

}  // namespace

Archiver::Archiver(const ConfigTree& tree, EventLog& log, std::string programFolder, Hooks hooks)
    : tree_(tree),
      log_(log),
      programFolder_(std::move(programFolder)),
      hooks_(std::move(hooks)),
      periodTimer_(new QTimer(this)),
      dailyTimer_(new QTimer(this))
{
    connect(periodTimer_, &QTimer::timeout, this, &Archiver::ArchiveNow);
    connect(dailyTimer_, &QTimer::timeout, this, &Archiver::CheckDaily);
}

Archiver::~Archiver()
{
    Stop();
}

std::time_t Archiver::Now() const
{
    return hooks_.clock ? hooks_.clock() : std::time(nullptr);
}

void Archiver::Start()
{
    settings_ = ArchiveSettings::Read(tree_, programFolder_);
    pictures_ = std::make_unique<JobThread>(kMaxWaitingPictures);
    videos_ = std::make_unique<JobThread>(1);
    if (settings_.enabled) {
        // The archive is read (one scan) and trimmed on its own thread before the first picture.
        if (std::shared_ptr<PictureArchive> archive = Archive())
            pictures_->Post([archive, now = Now()] { archive->Open(now); });
        periodTimer_->start(static_cast<int>(settings_.periodSeconds) * 1000);
    }
    if (settings_.daily) {
        dailyTimer_->start(kDailyCheckMs);
        CheckDaily();
    }
}

void Archiver::Follow()
{
    if (ArchiveSettings::Read(tree_, programFolder_) == settings_)
        return;
    Stop();
    Start();
}

void Archiver::Stop()
{
    periodTimer_->stop();
    dailyTimer_->stop();
    CancelVideo();
    if (pictures_)
        pictures_->Stop();
    if (videos_)
        videos_->Stop();
    archive_.reset();
}

std::shared_ptr<PictureArchive> Archiver::Archive()
{
    if (archive_)
        return archive_;
    std::string reason;
    std::optional<ArchiveNamePattern> pattern =
        ArchiveNamePattern::Make(settings_.namePattern, &reason);
    if (!pattern) {
        log_.Post(kLogTitle, "Nothing is archived: " + reason, settings_.namePattern,
                  kSeverityError);
        return nullptr;
    }
    // An archive that is not kept (only read for a video) is never trimmed.
    archive_ = std::make_shared<PictureArchive>(
        log_, settings_.folder, std::move(*pattern),
        settings_.enabled ? settings_.bounds : RetentionBounds{}, hooks_.freeSpace);
    return archive_;
}

void Archiver::ArchiveNow()
{
    const std::shared_ptr<PictureArchive> archive = settings_.enabled ? Archive() : nullptr;
    if (!archive || !pictures_)
        return;
    const QImage picture = hooks_.picture ? hooks_.picture() : QImage();
    if (picture.isNull()) {
        // No camera: the pictures kept still age past their bound.
        pictures_->Post([archive, now = Now()] { archive->Trim(now); });
        return;
    }
    const std::uint8_t quality = JpegQualityOf(SettingsReader(tree_));
    const ImageType type = ImageTypeFromExtension(settings_.namePattern);
    pictures_->Post([this, archive, picture, quality, type, taken = Now()] {
        Picture encoder(picture);
        encoder.SetJpegQuality(quality);
        std::string bytes;
        if (!encoder.Encode(type, bytes)) {
            log_.Post(kLogTitle, encoder.LastError(), {}, kSeverityError);
            return;
        }
        archive->Store(bytes, taken, nullptr);  // a failure is posted by the archive
    });
}

void Archiver::CheckDaily()
{
    if (!settings_.daily || !videos_)
        return;
    const std::time_t now = Now();
    const std::time_t today = StartOfDay(now);
    if (now < today + settings_.dailyMinute * 60)
        return;
    const std::time_t yesterday = StartOfDay(today - 1);
    if (lastDailyDay_ == yesterday)
        return;
    std::string reason;
    const std::optional<std::string> name =
        TimelapseNameFor(settings_.videoName, yesterday, &reason);
    if (!name) {
        lastDailyDay_ = yesterday;
        log_.Post(kLogTitle, "No daily timelapse is made: " + reason, settings_.videoName,
                  kSeverityError);
        return;
    }
    const std::string path = settings_.folder + "/" + *name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {  // made by an earlier run
        lastDailyDay_ = yesterday;
        return;
    }
    if (MakingVideo())
        return;  // a video asked for in the window goes first; tried again in a minute
    lastDailyDay_ = yesterday;
    PostVideo(yesterday, today, path, *name, {}, {});
}

bool Archiver::MakeVideo(std::time_t from, std::time_t to, const std::string& outPath,
                         Progress progress, Finished finished)
{
    if (!videos_ || MakingVideo())
        return false;
    PostVideo(from, to, outPath, {}, std::move(progress), std::move(finished));
    return true;
}

void Archiver::PostVideo(std::time_t from, std::time_t to, std::string outPath,
                         std::string publishName, Progress progress, Finished finished)
{
    if (!Archive()) {
        if (finished)
            finished({false, false, 0, 0, "The archive cannot be read"});
        return;
    }
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    videos_->Post([this, archive = archive_, cancel = cancel_, now = Now(), from, to,
                   outPath = std::move(outPath), publishName = std::move(publishName),
                   progress = std::move(progress), finished = std::move(finished),
                   video = settings_.video] {
        archive->Open(now);  // the first scan, unless the picture thread made it already
        log_.Post(kLogTitle, "Making the timelapse video of " + DayText(from) +
                                 (to - from > 86400 ? " on" : ""),
                  outPath, kSeverityInformation);
        int lastQuarter = 0;
        const TimelapseEncoder::Result result = MakeTimelapse(
            *archive, from, to, video, outPath, *cancel,
            [&](std::size_t done, std::size_t total) {
                // Headless, the log is where the progress shows.
                const int quarter = static_cast<int>(done * 4 / total);
                if (quarter > lastQuarter && quarter < 4)
                    log_.Post(kLogTitle,
                              "Timelapse video " + std::to_string(quarter * 25) + "% done",
                              outPath, kSeverityInformation);
                lastQuarter = quarter;
                if (progress)
                    progress(done, total);
            });
        if (result.done) {
            log_.Post(kLogTitle,
                      "Timelapse video made: " + std::to_string(result.frames) + " pictures" +
                          (result.skipped ? ", " + std::to_string(result.skipped) +
                                                " that could not be read passed over"
                                          : ""),
                      outPath, kSeverityInformation);
            if (!publishName.empty() && hooks_.publishVideo) {
                if (std::optional<std::string> bytes = ReadWhole(outPath, kMaxPublishedVideoBytes))
                    hooks_.publishVideo(publishName, *bytes);
                else
                    log_.Post(kLogTitle, "The timelapse video is too large to publish", outPath,
                              kSeverityError);
            }
        } else {
            log_.Post(kLogTitle, "No timelapse video was made: " + result.reason, outPath,
                      result.cancelled ? kSeverityWarning : kSeverityError);
        }
        if (finished)
            finished(result);
    });
}

void Archiver::CancelVideo()
{
    if (cancel_)
        cancel_->store(true);
}

bool Archiver::MakingVideo() const
{
    return videos_ && videos_->Busy();
}

void Archiver::WaitForThreads()
{
    if (pictures_)
        pictures_->WaitIdle();
    if (videos_)
        videos_->WaitIdle();
}

}  // namespace stillwave
