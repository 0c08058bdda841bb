#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "delivery/DialupWorker.h"
#include "net/FtpWorker.h"
#include "platform/WorkerThread.h"
#include "imaging/ImageType.h"
#include "publish/FtpSettingCheck.h"
#include "publish/UploadStatus.h"

namespace stillwave {

class ConfigTree;
class DialupService;
class DialupWindow;
class EventLog;
class FrameSurface;
class SettingsReader;

// The publishing engine. Every quarter second it looks at the publishing settings and the
// publish-now request; when an upload is due it connects to the FTP server (three attempts),
// then, one step per pass, uploads the camera image and the screen shot, each encoded in memory
// in the type its remote name's extension gives, and reports each step to the status bar. The
// connection stays up between cycles for intervals of 60 s or less and is closed after each
// cycle for longer ones. Settings are read from the tree at the moment of use.
//
// With "ModemEnable" 1 a due cycle first brings up the dial-up link (one dial per cycle; when it
// fails the cycle is dropped with "Error, Unable to establish dial-up link"). The link is hung up
// with the FTP connection after a cycle of a longer interval and when connecting fails, and at
// once when "ModemEnable" is 0; turning publishing off leaves it up.
//
// Due times are a start tick and a span, compared with TickSpanPassed, so the countdown is
// right across the tick counter's wrap.
//
// A cycle is abandoned when publishing is turned off, when the three connect attempts fail, when
// the user name or password cannot be sent, or when the connection is reset; the next cycle then starts again with the camera image. An
// upload that fails inside a cycle is not repeated: after reconnecting the cycle goes on with
// its next step, and ends in "Error, Unable to upload image(s)" rather than "Upload Complete". So
// does a cycle whose remote names cannot be sent (FtpSettingCheck logs why, once).
//
// With added destinations (Hooks::addedDestinations) the camera picture is taken and encoded once
// at a cycle's first pass, before any connect attempt, handed to them, and then uploaded to the
// FTP server as those same bytes; with "Domain" empty the cycle ends after the hand-over.
//
// Stopping ends within the owner's time-out, the FTP worker's own stop included: it gets what
// is left of that time, so the worker is never let go because the FTP worker took its own.
// How long the upload worker waits after a pass: while active, and while publishing is off.
struct UploadPauses {
    std::uint32_t passMs = 250;
    std::uint32_t idleMs = 1015;
};

class UploadWorker : public WorkerThread {
public:
    static constexpr std::uint32_t kConnectAttempts = 3;
    static constexpr std::uint32_t kDialAttempts = 1;
    static constexpr std::uint32_t kKeepConnectedMaxSeconds = 60;
    static constexpr std::uint32_t kDefaultIntervalSeconds = 30;

    struct Hooks {
        // A status notification. Called on the worker thread; the owner hands it on to the
        // window asynchronously (never waiting for the window).
        std::function<void(UploadStatus)> status;
        // How a cycle ended: every completed cycle that put its pictures up (or had none to
        // put), and every failed one with its reason. Called on the worker thread like status.
        std::function<void(UploadOutcome)> outcome;
        // A fresh composed picture: one frame asked of the capture session when a device is
        // connected, then a whole copy of the composed picture. Null when no device is connected
        // (what the view shows then is no camera image) or nothing was composed: the camera
        // image is then not uploaded, and the status pane and the event log say why.
        std::function<QImage()> freshPicture;
        // Whether the camera is lost and being tried again (a null fresh picture then means
        // that publishing waits for it, which the event log has heard of already). Any thread.
        std::function<bool()> cameraLost;
        // The added destinations: whether there are any, and the camera picture of each cycle
        // for them, encoded once at the cycle's start (as the FTP upload would encode it, which
        // then sends these same bytes). Called on the worker thread; the hand-over returns at
        // once. With none, the FTP cycle runs as it always has; with "Domain" empty a cycle
        // publishes to the added destinations alone.
        std::function<bool()> addedDestinations;
        std::function<void(const std::string& encoded)> shareCameraPicture;
        // The camera picture of each cycle as it was encoded for publishing, once per cycle,
        // whether or not its upload goes through. Called on the worker thread; returns at once.
        std::function<void(const std::string& encoded)> cameraPicture;
        // The publishing screen shot (which also refreshes its disk copy); PublishingScreenShot
        // with the main tree's settings when empty.
        std::function<bool(FrameSurface&)> screenShot;
        // Plays the upload sound without waiting: the wave file at the path, or the built-in
        // upload sound for an empty path. Called on the worker thread. Empty: no sound.
        std::function<void(const std::string& path)> playUploadSound;
        // The millisecond tick; TickCountMs when empty.
        std::function<std::uint32_t()> tick;
        // The dial-up link's service, NetworkManager's (NmcliDialupService) when empty, and its
        // "Connecting..." window, none when empty.
        std::shared_ptr<DialupService> dialupService;
        std::shared_ptr<DialupWindow> dialupWindow;
    };
    // The tree and the log must outlive the worker.
    UploadWorker(const ConfigTree& tree, EventLog& log, Hooks hooks, UploadPauses pauses = {});
    ~UploadWorker() override;

    // Asks for one whole cycle at once, even while timed publishing is off. Any thread.
    void RequestPublishNow() { publishNow_ = true; }
    bool PublishNowRequested() const { return publishNow_; }
    // Drops a pending request at once; at its next pass the worker abandons the cycle in
    // progress, closes the FTP connection, gives itself three fresh connect attempts and shows
    // "Connection Reset". Any thread; "Upload One Frame" calls it before RequestPublishNow.
    void ResetConnection();

    // The FTP worker, for its state and, in tests, its time-outs.
    FtpWorker& Ftp() { return ftp_; }
    // The dial-up worker, for its state.
    const DialupWorker& Dialup() const { return dialup_; }

    bool Stop(bool wait, std::uint32_t timeoutMs) override;

protected:
    bool Begin(std::uint32_t parameter) override;
    bool DoWork(std::uint32_t parameter) override;
    void End(std::uint32_t parameter) override;

private:
    enum Phase : int { Idle, Connected, CameraSent, ScreenShotSent, Complete };
    // What became of this cycle's uploads.
    enum class Uploads { AllDone, Unchecked, OneFailed };

    void ApplyReset();
    void RunDueCycle(const SettingsReader& settings, std::uint32_t now, std::uint32_t interval);
    bool NetworkLinkUsable(const SettingsReader& settings);
    void GiveUpDialling();
    void TakeConnectAttempt(const SettingsReader& settings);
    enum class NoConnection { Failed, NotTried };
    void GiveUpConnecting(NoConnection why);
    bool HasAddedDestinations() const;
    void ShareCameraPicture(const SettingsReader& settings);
    void AddedDestinationsCycle(const SettingsReader& settings, std::uint32_t now);
    void CameraImageStep(const SettingsReader& settings);
    void ScreenShotStep(const SettingsReader& settings);
    bool TakeScreenShot(FrameSurface& surface);
    void EncodeAndUpload(const QImage& image, const std::string& remotePath,
                         const SettingsReader& settings);
    bool Encode(const QImage& image, ImageType type, const SettingsReader& settings,
                std::string& encoded);
    void UploadEncoded(const std::string& remotePath);
    void CheckLastUpload();
    void MarkUploadFailed(std::string reason);
    void NoCameraPicture();
    const char* MissingText() const;
    void PostOutcome(UploadOutcome::Result result, std::string reason = {});
    std::string ConnectFailureReason() const;
    std::string MarkedIfSecure(std::string text) const;
    void PostText(std::string text);
    std::uint32_t Now() const;

    const ConfigTree& tree_;
    EventLog& log_;
    const Hooks hooks_;
    const UploadPauses pauses_;

    std::atomic<bool> publishNow_{false};
    std::atomic<bool> resetRequested_{false};
    // When the owner asked the worker to stop, and how long it gives it.
    std::atomic<std::uint32_t> stopAskedAt_{0};
    std::atomic<std::uint32_t> stopTimeoutMs_{kDefaultStopTimeoutMs};

    // Worker thread only.
    std::uint32_t attemptNumber_ = 0;  // of the current connect attempt; 0 when connected
    std::uint32_t connectAttemptsLeft_ = kConnectAttempts;
    std::uint32_t dialAttemptsLeft_ = kDialAttempts;
    std::uint32_t intervalInForce_ = 0;  // seconds; 0: no countdown running
    std::uint32_t countdownStart_ = 0;   // tick the countdown of intervalInForce_ started at
    Phase phase_ = Idle;
    Uploads uploads_ = Uploads::AllDone;
    std::string uploadFailure_;         // why this cycle's first failed upload failed
    std::string attemptHost_;           // the server of the last connect attempt
    std::string attemptRefused_;        // why it could not even start; empty when it started
    bool cameraMissing_ = false;        // this cycle had no camera picture to upload
    bool cameraMissingLogged_ = false;  // said once in the log until a picture comes again
    FtpSettingCheck settingCheck_;
    // The last encoded image: the FTP upload reads it in place until its job ends.
    std::string encoded_;
    // The camera picture this cycle handed to the added destinations, kept for its FTP upload.
    enum class Shared { NotYet, NoPicture, NotEncoded, Encoded };
    Shared cameraShared_ = Shared::NotYet;
    std::string sharedCamera_;

    DialupWorker dialup_;
    FtpWorker ftp_;  // declared last: stopped and destroyed first
};

}  // namespace stillwave
