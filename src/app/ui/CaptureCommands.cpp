#include "app/ui/CaptureCommands.h"

#include "app/ui/MainWindow.h"
#include "app/ui/VideoArea.h"
#include "capture/CaptureController.h"
#include "capture/ui/ChooseDriverDialog.h"
#include "capture/ui/DeviceCompressionDialog.h"
#include "capture/ui/DeviceFormatDialog.h"
#include "capture/ui/DeviceSourceDialog.h"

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
    connect(&capture_, &CaptureController::FrameArrived, this, &CaptureCommands::OnFrame);
    connect(&capture_, &CaptureController::ConnectionChanged, this, [this](bool connected) {
        if (!connected)
            window_.Video()->Clear();
        UpdateState();
    });
    connect(&capture_, &CaptureController::PreviewModeChanged, this, &CaptureCommands::UpdateState);
    UpdateState();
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

void CaptureCommands::AttachEditors(ConfigTree& tree)
{
    editors_ = std::make_unique<ChromaMotionEditors>(tree, capture_);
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
    } else if (const std::optional<int> index = ChooseDriverDialog::Ask(capture_.Devices(), &window_)) {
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
    }
}

void CaptureCommands::OnFormat()
{
    if (CaptureDevice* device = capture_.Session().Device()) {
        DeviceFormatDialog::Show(*device, &window_);
        capture_.StoreVideoFormat();
        capture_.Reattach();
    }
}

void CaptureCommands::OnCompression()
{
    DeviceCompressionDialog::Show(&window_);
    capture_.Reattach();
}

void CaptureCommands::OnFrame()
{
    window_.Video()->ShowFrame(capture_.CapturedFrame().Image());
}

}  // namespace stillwave
