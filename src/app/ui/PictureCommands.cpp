#include "app/ui/PictureCommands.h"

#include "app/ui/CaptureCommands.h"
#include "app/ui/MainWindow.h"
#include "capture/CaptureController.h"
#include "compose/ui/ScreenCaptureDialog.h"
#include "config/Settings.h"
#include "imaging/VideoFrameSaver.h"
#include "imaging/ui/ImageFileDialogs.h"
#include "log/EventLog.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace stillwave {

PictureCommands::PictureCommands(MainWindow& window, ConfigTree& tree, EventLog& log,
                                 CaptureController& capture, CaptureCommands& captureCommands)
    : window_(window),
      tree_(tree),
      log_(log),
      capture_(capture),
      captureCommands_(captureCommands),
      printer_(std::make_unique<QPrinter>())
{
    connect(&window_, &MainWindow::SaveVideoFrameRequested, this, &PictureCommands::SaveVideoFrame);
    connect(&window_, &MainWindow::PrintRequested, this, &PictureCommands::Print);
    connect(&window_, &MainWindow::PrintPreviewRequested, this, &PictureCommands::PrintPreview);
    connect(&window_, &MainWindow::PrintSetupRequested, this, &PictureCommands::PrintSetup);
    connect(&window_, &MainWindow::ScreenShotSettingsRequested, this,
            &PictureCommands::ScreenShotSettings);
}

PictureCommands::~PictureCommands() = default;

void PictureCommands::SaveVideoFrame()
{
    FramePipeline* pipeline = captureCommands_.Pipeline();
    VideoFrameSaver::Hooks hooks;
    hooks.grabFreshFrame = [this] {
        if (capture_.IsConnected())
            capture_.GrabFrame();
    };
    hooks.composedFrame = [pipeline]() -> const QImage* {
        if (!pipeline || !pipeline->Composed().IsValid())
            return nullptr;
        return &pipeline->Composed().Image();
    };
    hooks.askFileName = [this]() -> std::optional<std::string> {
        const QString chosen = AskSaveImageFileName(&window_, QStringLiteral("Save Image As"));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    };
    hooks.showWarning = [this](const std::string& title, const std::string& text) {
        QMessageBox::warning(&window_, QString::fromStdString(title), QString::fromStdString(text));
    };
    hooks.showError = [this](const std::string& text) {
        QMessageBox::critical(&window_, QStringLiteral("Orvello Stillwave"),
                              QString::fromStdString(text));
    };
    const SettingsReader settings(tree_);
    VideoFrameSaver(std::move(hooks), log_, settings).Run();
}

void PictureCommands::Print()
{
    CStillwaveView* view = captureCommands_.View();
    if (!view)
        return;
    QPrintDialog dialog(printer_.get(), &window_);
    if (dialog.exec() == QDialog::Accepted)
        view->PrintComposed(*printer_);
}

void PictureCommands::PrintPreview()
{
    if (CStillwaveView* view = captureCommands_.View())
        view->ShowPrintPreview(*printer_);
}

void PictureCommands::PrintSetup()
{
    QPageSetupDialog dialog(printer_.get(), &window_);
    dialog.exec();
}

void PictureCommands::ScreenShotSettings()
{
    Settings settings(tree_);
    ScreenCaptureDialog dialog(settings, log_, &window_);
    dialog.exec();
}

}  // namespace stillwave
