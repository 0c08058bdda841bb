#include "app/ui/CaptureCommands.h"

#include "app/FrameFlow.h"
#include "app/ui/MainWindow.h"
#include "capture/CaptureController.h"
#include "compose/ui/CStillwaveView.h"
#include "capture/ui/ChooseDriverDialog.h"
#include "capture/ui/DeviceCompressionDialog.h"
#include "capture/ui/DeviceFormatDialog.h"
#include "capture/ui/DeviceSourceDialog.h"
#include "compose/ui/VideoWindow.h"
#include "config/Settings.h"
#include "log/EventLog.h"

namespace stillwave {

CaptureCommands::CaptureCommands(MainWindow& window, CaptureController& capture)
    : window_(window), capture_(capture)
{
    connect(&window_, &MainWindow::ConnectRequested, this, &CaptureCommands::OnConnect);
    connect(&window_, &MainWindow::PreviewRequested, this, &CaptureCommands::OnPreview);
    connect(&window_, &MainWindow::RefreshRequested, this, [this] { capture_.GrabFrame(); });
    connect(&window_, &MainWindow::SourceDialogRequested, this, &CaptureCommands::OnSource);
    connect(&window_, &MainWindow::FormatDialogRequested, this, &CaptureCommands::OnFormat);
    connect(&window_, &MainWindow::CompressionDialogRequested, this, &CaptureCommands::OnCompression);
    connect(&capture_, &CaptureController::ConnectionChanged, this, [this](bool connected) {
        RefitVideo(connected);
        UpdateState();
    });
    connect(&capture_, &CaptureController::PreviewModeChanged, this, &CaptureCommands::UpdateState);
    UpdateState();
}

CaptureCommands::~CaptureCommands()
{
    if (flow_) {
        flow_->SetRepaint({});
        flow_->SetBackgroundProblemSink({});
    }
    delete view_.data();
}

FramePipeline* CaptureCommands::Pipeline()
{
    return flow_ ? &flow_->Pipeline() : nullptr;
}

void CaptureCommands::UpdateState()
{
    CaptureSession& session = capture_.Session();
    window_.ShowCaptureState(capture_.IsConnected(), capture_.PreviewMode(),
                             session.HasDialog(CaptureSession::Dialog::Source),
                             session.HasDialog(CaptureSession::Dialog::Format),
                             session.HasDialog(CaptureSession::Dialog::Display));
    if (editors_)
        window_.ShowMotionEnabled(editors_->Switch().IsEnabled());
}

void CaptureCommands::AttachEditors(ConfigTree& tree, FrameFlow& flow)
{
    editors_ = std::make_unique<ChromaMotionEditors>(tree, capture_, flow.Motion());
    ChromaMotionEditors* editors = editors_.get();
    connect(&window_, &MainWindow::ChromaKeyDialogRequested, editors,
            [this, editors] { editors->ShowChromaKey(&window_); });
    connect(&window_, &MainWindow::MotionDialogRequested, editors,
            [this, editors] { editors->ShowMotion(&window_); });
    connect(&window_, &MainWindow::MotionToggleRequested, editors,
            [editors] { editors->ToggleMotion(); });
    connect(&editors->Switch(), &MotionSwitch::EnabledChanged, &window_,
            &MainWindow::ShowMotionEnabled);
    UpdateState();
}

void CaptureCommands::OnConnect()
{
    if (capture_.IsConnected()) {
        capture_.Disconnect();
    } else if (const std::optional<int> index = ChooseDriverDialog::Ask(
                   capture_.Devices(), capture_.PreferredDevice(), &window_)) {
        capture_.Connect(*index);
    }
    UpdateState();
}

void CaptureCommands::OnPreview()
{
    capture_.SetPreviewMode(capture_.PreviewMode() == 1 ? 0 : 1);
}

void CaptureCommands::OnSource()
{
    if (CaptureDevice* device = capture_.Session().Device()) {
        DeviceSourceDialog::Show(*device, &window_);
        capture_.Reattach();
        RefitVideo(capture_.IsConnected());
    }
}

void CaptureCommands::OnFormat()
{
    if (CaptureDevice* device = capture_.Session().Device()) {
        DeviceFormatDialog::Show(*device, &window_);
        capture_.StoreVideoFormat();
        capture_.Reattach();
        RefitVideo(capture_.IsConnected());
    }
}

void CaptureCommands::OnCompression()
{
    DeviceCompressionDialog::Show(&window_);
    capture_.Reattach();
    RefitVideo(capture_.IsConnected());
}

void CaptureCommands::AttachPipeline(ConfigTree& tree, FrameFlow& flow)
{
    if (!editors_)
        AttachEditors(tree, flow);
    flow_ = &flow;
    flow.SetRepaint([this] {
        if (view_ && view_->Window())
            view_->Window()->repaint();
    });
    FramePipeline& pipeline = flow.Pipeline();
    editors_->SetRecompose([&pipeline] { pipeline.Compose(true); });
    // The chroma key editor says it until the picture is drawn again.
    flow.SetBackgroundProblemSink([this](const std::string& problem) {
        if (problem.empty()) {
            editors_->ShowBackgroundProblem(QString());
            return;
        }
        editors_->ShowBackgroundProblem(QStringLiteral("The background picture cannot be used: %1")
                                            .arg(QString::fromStdString(problem)));
    });

    view_ = new CStillwaveView(pipeline, tree, [this]() -> std::optional<QSize> {
        int width = 0;
        int height = 0;
        if (!capture_.IsConnected() || !capture_.Session().FormatSize(width, height))
            return std::nullopt;
        return QSize(width, height);
    });
    // The print preview shows a still picture; the live one comes back when it closes.
    connect(view_, &CStillwaveView::PreviewStarting, this, [this] {
        previewBeforePrint_ = capture_.PreviewMode();
        capture_.SetPreviewMode(0);
    });
    connect(view_, &CStillwaveView::PreviewEnded, this, [this] {
        if (capture_.IsConnected() && previewBeforePrint_ != capture_.PreviewMode())
            capture_.SetPreviewMode(previewBeforePrint_);
    });
    connect(&window_, &MainWindow::ZoomRequested, this, [this](bool fit) {
        if (view_)
            view_->SetZoomToFit(fit);
        window_.ShowZoom(fit);
    });
    window_.EnableCommand(Command::ZoomToFit);
    window_.EnableCommand(Command::ActualSize);
    window_.ShowZoom(false);
    window_.setCentralWidget(view_);
    RefitVideo(capture_.IsConnected());
}

void CaptureCommands::RefitVideo(bool recreate)
{
    if (!view_)
        return;
    // The container takes the format's size first, so that the new window fills it.
    if (!recreate && !capture_.IsConnected())
        view_->DestroyVideoWindow();
    view_->FitVideo();
    if (recreate)
        view_->RecreateVideoWindow();
    // A picture larger than the window makes the window larger, where the screen has room.
    if (capture_.IsConnected())
        window_.GrowCentralTo(view_->PictureSize());
}

}  // namespace stillwave
