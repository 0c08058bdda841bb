#pragma once

#include "publish/UploadStatus.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace stillwave {

class ConfigTree;
class MainWindow;
class Publisher;
class UploadWorker;
class WaveSound;

// The user's side of publishing: the publishing switch ("Enable FTP Publishing" and the tray's
// "&Enable Publishing"), "Upload One Frame", the upload worker's status in the status pane, how
// the last upload went (status bar and tray tool tip), the tray image, and the upload sound. The
// upload worker itself runs in the engine's Publisher; this object gives it the hooks that reach
// the window.
class PublishingCommands : public QObject {
    Q_OBJECT
public:
    // Tells the user something that needs an answer (a message box in the program).
    using Notice = std::function<void(const QString& text)>;

    // Everything passed in must outlive this object; made before the publisher starts. The
    // publishing flag is taken from "Publishing"; while it is on, the tray shows the publishing
    // badge from the start, else the application image until the switch is used.
    PublishingCommands(MainWindow& window, ConfigTree& tree, Publisher& publisher,
                       Notice notice = {});
    ~PublishingCommands() override;

    // The publisher's Start and Stop.
    void Start();
    void Stop();

    void Toggle();
    // Takes the switch from "Publishing" as stored now (after the setup wizard set it): the
    // commands, the tray image and the status follow; the worker reads the setting itself.
    void FollowSetting();
    void UploadOneFrame();
    // The motion hook: one whole cycle now.
    void PublishNow();
    bool IsPublishing() const { return publishing_; }
    UploadWorker& Worker();

    // Shows what the worker handed over since the last call. Queued from the worker thread.
    Q_INVOKABLE void DeliverPending();

private:
    void ShowStatus(const UploadStatus& status);
    QString WaitingText();
    void ShowOutcome(const UploadOutcome& outcome);
    // The tray's badge: the error badge while the last cycle failed, else publishing on or off.
    void ShowTrayImage();
    // Worker side: the status or sound waits under the lock, and only a call without data is
    // queued, so nothing crosses the threads outside our own lock.
    void HandOver(std::optional<UploadStatus> status, std::optional<std::string> sound,
                  std::optional<UploadOutcome> outcome = std::nullopt);

    MainWindow& window_;
    ConfigTree& tree_;
    Notice notice_;
    Publisher& publisher_;
    std::unique_ptr<WaveSound> sound_;
    bool publishing_ = false;
    bool lastCycleFailed_ = false;
    std::mutex pendingMutex_;
    std::deque<UploadStatus> pendingStatus_;
    std::optional<std::string> pendingSound_;
    std::optional<UploadOutcome> pendingOutcome_;  // only the latest counts
};

}  // namespace stillwave
