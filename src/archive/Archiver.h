#pragma once

#include "archive/ArchiveSettings.h"
#include "archive/JobThread.h"
#include "archive/TimelapseEncoder.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace stillwave {

class ConfigTree;
class EventLog;
class PictureArchive;

// Keeps the local archive going while the program runs: every "ArchivePeriod" seconds the
// composed picture is encoded and stored in the archive (on a thread of its own, so neither the
// encoder nor the disk holds up the frame pipeline), and once a day at "TimelapseTime" the
// video of the day before is made (on another thread) and handed to the destinations that take
// timelapses. A video may also be asked for any range. User-interface thread, except where said.
class Archiver : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The composed picture now; null when there is none.
        std::function<QImage()> picture;
        // Wall-clock seconds; std::time when empty.
        std::function<std::time_t()> clock;
        // A finished daily video, for the destinations: its remote name and bytes. Called on
        // the video thread; may be empty.
        std::function<void(const std::string& name, const std::string& bytes)> publishVideo;
        // The archive's free-space probe (tests); the disk's own when empty.
        std::function<std::optional<std::uint64_t>()> freeSpace;
    };
    // Told on the video thread.
    using Progress = TimelapseEncoder::Progress;
    using Finished = std::function<void(const TimelapseEncoder::Result&)>;

    // The tree and the log must outlive this object.
    Archiver(const ConfigTree& tree, EventLog& log, std::string programFolder, Hooks hooks);
    ~Archiver() override;  // Stop()

    // Reads the settings and starts what they switch on.
    void Start();
    // The settings were read again: what changed is started over.
    void Follow();
    // Cancels a video in progress, waits for both threads and stops the timers.
    void Stop();

    // One picture now, as the period does.
    void ArchiveNow();
    // Makes the daily video when it is due and not made yet.
    void CheckDaily();

    // Makes the video of [from, to) at `outPath` with the settings' frame rate and size; false
    // when a video is already being made. `finished` is told once, also when cancelled.
    bool MakeVideo(std::time_t from, std::time_t to, const std::string& outPath,
                   Progress progress, Finished finished);
    void CancelVideo();
    bool MakingVideo() const;
    // Waits for what was handed to the threads so far (tests).
    void WaitForThreads();

    const ArchiveSettings& Current() const { return settings_; }

private:
    std::shared_ptr<PictureArchive> Archive();
    std::time_t Now() const;
    void PostVideo(std::time_t from, std::time_t to, std::string outPath, std::string publishName,
                   Progress progress, Finished finished);

    const ConfigTree& tree_;
    EventLog& log_;
    const std::string programFolder_;
    Hooks hooks_;
    ArchiveSettings settings_;
    std::shared_ptr<PictureArchive> archive_;
    QTimer* periodTimer_ = nullptr;
    QTimer* dailyTimer_ = nullptr;
    std::time_t lastDailyDay_ = 0;  // the day whose video was last made or tried
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::unique_ptr<JobThread> pictures_;
    std::unique_ptr<JobThread> videos_;
};

}  // namespace stillwave
