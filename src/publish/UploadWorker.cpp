#include "publish/UploadWorker.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "compose/ScreenShot.h"
#include "config/Settings.h"
#include "delivery/NmcliDialupService.h"
#include "delivery/TlsSettings.h"
#include "frame/FrameSurface.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "log/WorkerWarnings.h"
#include "platform/TickCount.h"
#include "platform/TickSpan.h"

namespace stillwave {
namespace {

constexpr char kNoCameraPicture[] = "Camera image not uploaded: no video device connected";
constexpr char kCameraLostPicture[] = "Camera image not uploaded: waiting for the camera";
constexpr char kUnsendableName[] = "a remote file name cannot be sent (the event log says why)";

// The longest interval whose span the 32-bit tick can hold.
constexpr std::uint32_t kMaxIntervalSeconds = UINT32_MAX / 1000;

std::uint32_t SpanMs(std::uint32_t seconds)
{
    return std::min(seconds, kMaxIntervalSeconds) * 1000;
}

}  // namespace

UploadWorker::UploadWorker(const ConfigTree& tree, EventLog& log, Hooks hooks, UploadPauses pauses)
    : WorkerThread("UploadWorker", WarnInLog(&log)),
      tree_(tree),
      log_(log),
      hooks_(std::move(hooks)),
      pauses_(pauses),
      settingCheck_(log),
      dialup_(tree, log,
              hooks_.dialupService ? hooks_.dialupService
                                   : std::make_shared<NmcliDialupService>(),
              hooks_.dialupWindow),
      ftp_(&log)
{
}

UploadWorker::~UploadWorker()
{
    Stop(true, kDefaultStopTimeoutMs);
}

void UploadWorker::ResetConnection()
{
    publishNow_ = false;
    resetRequested_ = true;
}

bool UploadWorker::Begin(std::uint32_t)
{
    ftp_.Start(0, true, false, false);
    attemptNumber_ = 0;
    connectAttemptsLeft_ = kConnectAttempts;
    dialAttemptsLeft_ = kDialAttempts;
    return true;
}

bool UploadWorker::Stop(bool wait, std::uint32_t timeoutMs)
{
    stopTimeoutMs_ = timeoutMs;
    stopAskedAt_ = TickCountMs();
    return WorkerThread::Stop(wait, timeoutMs);
}

// Runs inside the owner's stop: the FTP worker gets what is left of its time, less the last
// slice the owner waits beyond it.
void UploadWorker::End(std::uint32_t)
{
    // The dial-up link and the FTP connection share what is left of the owner's stop.
    const auto left = [this] {
        const std::uint32_t spent = TickCountMs() - stopAskedAt_;
        const std::uint32_t budget = stopTimeoutMs_;
        return spent + kStopSliceMs < budget ? budget - spent - kStopSliceMs : 0;
    };
    dialup_.Stop(true, left());
    ftp_.Stop(true, left());
}

bool UploadWorker::DoWork(std::uint32_t)
{
    const ManualResetEvent& stop = StopEvent();
    const SettingsReader settings(tree_);
    if (resetRequested_.exchange(false))
        ApplyReset();

    if (!settings.Switch(SettingId::Publishing) && !publishNow_) {
        ftp_.Disconnect();
        intervalInForce_ = 0;
        phase_ = Idle;  // an abandoned cycle starts again with the camera image
        cameraShared_ = Shared::NotYet;
        stop.Wait(pauses_.idleMs);
        return true;
    }

    const std::uint32_t now = Now();
    ftp_.Client().SetPassive(!settings.Switch(SettingId::NonPassiveFtp));
    ApplyFtpSecurity(settings, ftp_.Client());
    const bool requested = publishNow_;
    const std::uint32_t interval =
        requested ? intervalInForce_ : settings.Number(SettingId::Interval);  // 0 reads as 30

    if (interval != intervalInForce_) {
        // Publishing just turned on, or the interval changed: a whole fresh countdown.
        intervalInForce_ = interval;
        countdownStart_ = now;
    } else if (!requested && !TickSpanPassed(now, countdownStart_, SpanMs(interval))) {
        const std::uint32_t left = SpanMs(interval) - (now - countdownStart_);
        if (hooks_.status)
            hooks_.status(UploadStatus::Countdown(left / 1000 + 1));
    } else {
        RunDueCycle(settings, now, interval);
    }
    stop.Wait(pauses_.passMs);
    return true;
}

void UploadWorker::ApplyReset()
{
    attemptNumber_ = 0;
    connectAttemptsLeft_ = kConnectAttempts;
    phase_ = Idle;
    cameraShared_ = Shared::NotYet;
    PostText("Connection Reset");
    ftp_.Disconnect();
}

// One step of a due cycle: a dial, a connect attempt, or (connected and no upload running) the
// next of camera image, screen shot and completion.
void UploadWorker::RunDueCycle(const SettingsReader& settings, std::uint32_t now,
                               std::uint32_t interval)
{
    if (!NetworkLinkUsable(settings))
        return;
    if (settings.Text(SettingId::Domain).empty() && HasAddedDestinations())
        return AddedDestinationsCycle(settings, now);
    // Before any connect attempt: an FTP server that is slow or down holds up no other
    // destination.
    if (cameraShared_ == Shared::NotYet && HasAddedDestinations())
        ShareCameraPicture(settings);
    if (!ftp_.IsConnected() && !ftp_.IsConnecting()) {
        if (connectAttemptsLeft_ > 0)
            TakeConnectAttempt(settings);
        else
            GiveUpConnecting(NoConnection::Failed);
        return;
    }

    if (phase_ == Idle) {
        phase_ = Connected;
        uploads_ = Uploads::AllDone;
        uploadFailure_.clear();
        cameraMissing_ = false;
    }
    if (ftp_.IsConnected() && !ftp_.JobPending()) {
        CheckLastUpload();
        attemptNumber_ = 0;
        connectAttemptsLeft_ = kConnectAttempts;
        switch (phase_) {
        case Connected:
            phase_ = CameraSent;
            CameraImageStep(settings);
            break;
        case CameraSent:
            phase_ = ScreenShotSent;
            ScreenShotStep(settings);
            break;
        case ScreenShotSent:
            phase_ = Complete;
            if (interval > kKeepConnectedMaxSeconds) {
                PostText("Disconnecting...");
                ftp_.Disconnect();
                dialup_.Disconnect();  // after the FTP goodbye, which travels over the link
            }
            break;
        default:
            break;
        }
    }

    if (phase_ == Complete) {
        publishNow_ = false;
        phase_ = Idle;
        cameraShared_ = Shared::NotYet;
        countdownStart_ = now;
        if (uploads_ == Uploads::OneFailed) {
            PostText("Error, Unable to upload image(s)");
            return PostOutcome(UploadOutcome::Result::Failed, uploadFailure_);
        }
        if (cameraMissing_)
            return PostText(MissingText());  // the status keeps saying why
        PostText("Upload Complete");
        PostOutcome(UploadOutcome::Result::Ok);
        if (settings.Switch(SettingId::EnableUploadSound) && hooks_.playUploadSound)
            hooks_.playUploadSound(settings.Text(SettingId::UploadSound));
    }
}

void UploadWorker::TakeConnectAttempt(const SettingsReader& settings)
{
    if (!settingCheck_.CredentialsUsable(settings))
        return GiveUpConnecting(NoConnection::NotTried);  // no attempt could log in
    --connectAttemptsLeft_;
    FtpClient& client = ftp_.Client();
    if (settings.Has(SettingId::UserName)) {
        client.SetUserName(settings.Text(SettingId::UserName));
        client.SetPassword(settings.Text(SettingId::Password));
    }
    std::string host;
    attemptHost_.clear();
    attemptRefused_ = "no FTP server is set";
    if (settings.Has(SettingId::Domain)) {
        host = settings.Text(SettingId::Domain);
        attemptHost_ = host;
        // "Domain" may name another port.
        const bool started = ftp_.Connect(host, FtpWorker::kDefaultPort);
        attemptRefused_ = started ? "" : "\"" + host + "\" is not a server address";
    }
    ++attemptNumber_;
    char text[FtpWorker::kMaxTextBytes + 64];
    std::snprintf(text, sizeof text, "Connecting to: %s (%lu)", host.c_str(),
                  static_cast<unsigned long>(attemptNumber_));
    PostText(text);
}

void UploadWorker::GiveUpConnecting(NoConnection why)
{
    publishNow_ = false;
    attemptNumber_ = 0;
    connectAttemptsLeft_ = kConnectAttempts;
    intervalInForce_ = 0;  // the next timed attempt comes one whole interval later
    phase_ = Idle;         // and starts again with the camera image
    cameraShared_ = Shared::NotYet;
    PostText("Error, Unable to upload image(s)");
    const std::string reason = why == NoConnection::Failed
                                   ? ConnectFailureReason()
                                   : "the FTP user name or password cannot be sent";
    if (why == NoConnection::Failed)
        log_.Post("FTP", "Unable to connect to server: " + reason, {}, kSeverityError);
    PostOutcome(UploadOutcome::Result::Failed, reason);
    ftp_.Disconnect();
    dialup_.Disconnect();
    StopEvent().Wait(pauses_.idleMs);
}

// Why the last attempt found no server: the server's own reply to the login where it refused
// it ("530 Login incorrect."), else what the connection ran into.
std::string UploadWorker::ConnectFailureReason() const
{
    if (!attemptRefused_.empty())
        return attemptRefused_;
    const std::string text = ftp_.LastConnectFailure().text;
    return text.empty() ? "no answer from " + attemptHost_ : text;
}

// With "ModemEnable" 1 only our own dial-up link will do: dialled once, waited for while the
// dial-up worker runs, and given up on when it ended without a link.
bool UploadWorker::NetworkLinkUsable(const SettingsReader& settings)
{
    const bool dialling = settings.Switch(SettingId::ModemEnable);
    if (dialling && !dialup_.IsConnected()) {
        if (dialup_.IsRunning())
            return false;
        if (dialAttemptsLeft_ > 0) {
            --dialAttemptsLeft_;
            dialup_.Dial();
        } else {
            GiveUpDialling();
        }
        return false;
    }
    if (!dialling)
        dialup_.Disconnect();  // no link of ours stays up
    dialAttemptsLeft_ = kDialAttempts;
    return true;
}

void UploadWorker::GiveUpDialling()
{
    publishNow_ = false;
    attemptNumber_ = 0;
    connectAttemptsLeft_ = kConnectAttempts;
    dialAttemptsLeft_ = kDialAttempts;
    intervalInForce_ = 0;  // the next timed attempt comes one whole interval later
    phase_ = Idle;
    cameraShared_ = Shared::NotYet;
    PostText("Error, Unable to establish dial-up link");
    PostOutcome(UploadOutcome::Result::Failed, "Unable to establish dial-up link");
    dialup_.Disconnect();
    StopEvent().Wait(pauses_.idleMs);
}

void UploadWorker::CameraImageStep(const SettingsReader& settings)
{
    if (!settings.Switch(SettingId::PublishCamera))
        return;
    PostText(MarkedIfSecure("Uploading image..."));
    if (!settings.Has(SettingId::ImageFileName))
        return;
    const std::optional<std::string> remote =
        settingCheck_.RemotePath(settings, SettingId::ImageFileName);
    if (!remote)
        return MarkUploadFailed(kUnsendableName);
    if (ImageTypeFromExtension(*remote) == ImageType::Unknown)
        return;  // skipped silently, before a frame is asked for
    switch (cameraShared_) {
    case Shared::NoPicture:
        return NoCameraPicture();
    case Shared::NotEncoded:
        return;
    case Shared::Encoded:
        cameraMissingLogged_ = false;
        encoded_ = std::move(sharedCamera_);
        sharedCamera_ = std::string();
        return UploadEncoded(*remote);
    case Shared::NotYet:
        break;
    }
    const QImage picture = hooks_.freshPicture ? hooks_.freshPicture() : QImage();
    if (picture.isNull())
        return NoCameraPicture();
    cameraMissingLogged_ = false;
    // No upload is running (the step waits for the last job to end), so the block it read can go.
    encoded_ = std::string();
    if (!Encode(picture, ImageTypeFromExtension(*remote), settings, encoded_))
        return;
    if (hooks_.cameraPicture)
        hooks_.cameraPicture(encoded_);
    UploadEncoded(*remote);
}

// Without a device the view shows a stand-in, which must not replace the last real picture on
// the site. Every cycle says so in the status pane; the log hears it once until a picture comes.
// A lost camera has been logged as lost already; publishing just waits for it.
const char* UploadWorker::MissingText() const
{
    return hooks_.cameraLost && hooks_.cameraLost() ? kCameraLostPicture : kNoCameraPicture;
}

void UploadWorker::NoCameraPicture()
{
    cameraMissing_ = true;
    PostText(MissingText());
    if (hooks_.cameraLost && hooks_.cameraLost())
        return;
    if (!cameraMissingLogged_)
        log_.Post("Capture Driver", kNoCameraPicture, {}, kSeverityWarning);
    cameraMissingLogged_ = true;
}

void UploadWorker::ScreenShotStep(const SettingsReader& settings)
{
    FrameSurface surface;
    if (!settings.Switch(SettingId::PublishScreenShot)) {
        if (settings.Switch(SettingId::SShotToDisk))
            TakeScreenShot(surface);  // for its disk copy alone
        return;
    }
    PostText(MarkedIfSecure("Uploading Screen Shot..."));
    if (!settings.Has(SettingId::ScreenShotFileName))
        return;
    const std::optional<std::string> remote =
        settingCheck_.RemotePath(settings, SettingId::ScreenShotFileName);
    if (!TakeScreenShot(surface))
        return;
    if (!remote)
        return MarkUploadFailed(kUnsendableName);
    if (ImageTypeFromExtension(*remote) == ImageType::Unknown)
        return;
    EncodeAndUpload(surface.Image(), *remote, settings);
}

bool UploadWorker::TakeScreenShot(FrameSurface& surface)
{
    if (hooks_.screenShot)
        return hooks_.screenShot(surface);
    return PublishingScreenShot(surface, SettingsReader(tree_), log_);
}

bool UploadWorker::HasAddedDestinations() const
{
    return hooks_.addedDestinations && hooks_.shareCameraPicture && hooks_.addedDestinations();
}

// The camera picture of this cycle, encoded in the type of "ImageFileName" as its FTP upload
// would be, goes to the added destinations and is kept for that upload.
void UploadWorker::ShareCameraPicture(const SettingsReader& settings)
{
    cameraShared_ = Shared::NotEncoded;
    sharedCamera_ = std::string();
    if (!settings.Switch(SettingId::PublishCamera))
        return;
    const ImageType type = ImageTypeFromExtension(settings.Text(SettingId::ImageFileName));
    if (type == ImageType::Unknown)
        return;
    const QImage picture = hooks_.freshPicture ? hooks_.freshPicture() : QImage();
    if (picture.isNull()) {
        cameraShared_ = Shared::NoPicture;
        return;
    }
    if (!Encode(picture, type, settings, sharedCamera_))
        return;
    cameraShared_ = Shared::Encoded;
    hooks_.shareCameraPicture(sharedCamera_);
    if (hooks_.cameraPicture)
        hooks_.cameraPicture(sharedCamera_);
}

// No FTP server is set: the cycle is the hand-over to the added destinations, whose queues
// upload it and log how that goes.
void UploadWorker::AddedDestinationsCycle(const SettingsReader& settings, std::uint32_t now)
{
    ShareCameraPicture(settings);
    const Shared shared = cameraShared_;
    cameraShared_ = Shared::NotYet;
    sharedCamera_ = std::string();
    if (settings.Switch(SettingId::SShotToDisk)) {
        FrameSurface surface;
        TakeScreenShot(surface);  // for its disk copy alone
    }
    publishNow_ = false;
    phase_ = Idle;
    countdownStart_ = now;
    if (shared == Shared::NoPicture)
        return NoCameraPicture();
    if (shared == Shared::Encoded) {
        cameraMissingLogged_ = false;
        PostText("Picture queued for the added destinations");
    }
}

bool UploadWorker::Encode(const QImage& image, ImageType type, const SettingsReader& settings,
                          std::string& encoded)
{
    Picture picture(image);
    picture.SetJpegQuality(JpegQualityOf(settings));
    if (picture.Encode(type, encoded))
        return true;
    log_.Post("Image", picture.LastError(), {}, kSeverityError);
    return false;
}

void UploadWorker::EncodeAndUpload(const QImage& image, const std::string& remotePath,
                                   const SettingsReader& settings)
{
    // No upload is running (the step waits for the last job to end), so the block it read can go.
    encoded_ = std::string();
    if (Encode(image, ImageTypeFromExtension(remotePath), settings, encoded_))
        UploadEncoded(remotePath);
}

void UploadWorker::UploadEncoded(const std::string& remotePath)
{
    const bool queued =
        ftp_.UploadBuffer(encoded_.data(), static_cast<std::uint32_t>(encoded_.size()), remotePath);
    if (queued && uploads_ == Uploads::AllDone)
        uploads_ = Uploads::Unchecked;
}

// The last upload has ended (its job is no longer pending): a failure marks the cycle. It may
// have been found only after reconnecting, as a failed upload closes the connection.
void UploadWorker::CheckLastUpload()
{
    if (uploads_ != Uploads::Unchecked)
        return;
    const JobResult result = ftp_.LastJobResult();
    if (result.outcome == JobOutcome::Done) {
        uploads_ = Uploads::AllDone;
        return;
    }
    MarkUploadFailed(result.reason.empty() ? "the upload did not finish" : result.reason);
}

// The cycle ends in the error; the first failure is the one it names.
void UploadWorker::MarkUploadFailed(std::string reason)
{
    uploads_ = Uploads::OneFailed;
    if (uploadFailure_.empty())
        uploadFailure_ = std::move(reason);
}

// The status pane shows that the upload goes over TLS.
std::string UploadWorker::MarkedIfSecure(std::string text) const
{
    if (ftp_.IsConnected() && ftp_.Client().TlsActive())
        text += " (TLS)";
    return text;
}

void UploadWorker::PostOutcome(UploadOutcome::Result result, std::string reason)
{
    if (hooks_.outcome)
        hooks_.outcome({result, std::time(nullptr), std::move(reason)});
}

void UploadWorker::PostText(std::string text)
{
    if (hooks_.status)
        hooks_.status(UploadStatus::Text(std::move(text)));
}

std::uint32_t UploadWorker::Now() const
{
    return hooks_.tick ? hooks_.tick() : TickCountMs();
}

}  // namespace stillwave
