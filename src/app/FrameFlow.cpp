#include "app/FrameFlow.h"

#include "capture/CaptureController.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"

namespace stillwave {

FrameFlow::FrameFlow(ConfigTree& tree, CaptureController& capture, OverlaySet& overlays,
                     EventLog* log)
    : tree_(tree),
      capture_(capture),
      motion_(tree, capture),
      pipeline_(tree, capture.CapturedFrame(), motion_.Detector(), {})
{
    FramePipeline::Hooks hooks;
    hooks.isConnected = [this] { return capture_.IsConnected(); };
    hooks.signalMark = [this] { return capture_.NoSignalMark(); };
    hooks.repaint = [this] {
        if (repaint_)
            repaint_();
    };
    hooks.publishNow = [this] {
        if (publishNow_)
            publishNow_();
    };
    hooks.sendNow = [this] {
        if (sendNow_)
            sendNow_();
    };
    hooks.motionSeen = [this] {
        if (motionSeen_)
            motionSeen_();
    };
    pipeline_.SetHooks(std::move(hooks));
    OverlayDrawContext overlayContext;
    overlayContext.log = log;
    pipeline_.SetOverlays(&overlays, overlayContext);
    pipeline_.LiveChain().LoadFromSettings(SettingsReader(tree));
    // Reported once, not every frame: the event log keeps it, the sink says it until the
    // picture is drawn again.
    pipeline_.Keyer().SetProblemSink([this, log](const std::string& path,
                                                 const std::string& problem) {
        if (!problem.empty() && log)
            log->Post("Image", problem, path, kSeverityWarning);
        if (backgroundProblem_)
            backgroundProblem_(problem);
    });
    connect(&capture_, &CaptureController::FrameArrived, this,
            [this](quint32 frameCount) { pipeline_.OnFrameArrived(frameCount); });
    connect(&capture_, &CaptureController::ConnectionChanged, this,
            [this] { FollowPictureSize(); });
    // Queued: it comes from inside a grab, before the frame of the new size is drawn.
    connect(&capture_, &CaptureController::FrameSizeChanged, this,
            [this] { FollowPictureSize(); }, Qt::QueuedConnection);
    connect(&capture_, &CaptureController::PicturesRestarted, this, [this] {
        motion_.Detector().StartOver(SettingsReader(tree_).Number(SettingId::SettleFrames));
    });
    // The mark goes on (or off) at once, not only with the next picture, which a lost camera
    // does not send.
    connect(&capture_, &CaptureController::SignalChanged, this,
            [this] { pipeline_.Compose(true); });
}

FrameFlow::~FrameFlow() = default;

void FrameFlow::SetMotionActions(std::function<void()> publishNow, std::function<void()> sendNow)
{
    publishNow_ = std::move(publishNow);
    sendNow_ = std::move(sendNow);
}

void FrameFlow::SetMotionObserver(std::function<void()> seen)
{
    motionSeen_ = std::move(seen);
}

void FrameFlow::SetRepaint(std::function<void()> repaint)
{
    repaint_ = std::move(repaint);
}

void FrameFlow::SetBackgroundProblemSink(std::function<void(const std::string&)> sink)
{
    backgroundProblem_ = std::move(sink);
}

void FrameFlow::ComposeWithoutWindow()
{
    windowless_ = true;
    FollowPictureSize();
}

void FrameFlow::FollowPictureSize()
{
    if (!windowless_)
        return;
    int width = 0;
    int height = 0;
    if (!capture_.IsConnected() || !capture_.Session().FormatSize(width, height) || width <= 0 ||
        height <= 0) {
        width = kNoDeviceWidth;
        height = kNoDeviceHeight;
    }
    pipeline_.SetWindowlessSize(width, height);
    // The picture is there at once, not only with the next frame.
    pipeline_.Compose(true);
}

}  // namespace stillwave
