#include "app/ui/TimelapseDialog.h"
#include "archive/Archiver.h"
#include "app/ui/Application.h"

#include "BuildConfig.h"
#include "app/AppFolders.h"
#include "app/Engine.h"
#include "automation/HomeAutomation.h"
#include "app/FrameFlow.h"
#include "app/ProfileReload.h"
#include "app/Publisher.h"
#include "app/TipOfTheDay.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/CaptureCommands.h"
#include "app/ui/EffectsCommands.h"
#include "app/ui/HelpCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OverlayCommands.h"
#include "overlay/ui/PropertiesWindow.h"
#include "compose/ui/CStillwaveView.h"
#include "compose/ui/ScreenCaptureDialog.h"
#include "app/ui/PictureCommands.h"
#include "app/ui/PublishingCommands.h"
#include "app/ui/SetupWizard.h"
#include "app/ui/SetupWizardSteps.h"
#include "app/ui/SettingsDialog.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/TipDialog.h"
#include "app/ui/UndoCommands.h"
#include "app/ui/WindowLifecycle.h"
#include "compose/ui/VideoWindow.h"
#include "capture/CaptureController.h"
#include "config/Placement.h"
#include "config/Settings.h"
#include "config/ui/ScreenFit.h"
#include "config/ui/TitleFit.h"
#include "config/ui/WindowPlacement.h"
#include "delivery/EmailImage.h"
#include "delivery/EmailWorker.h"
#include "delivery/ui/FtpConnectionTest.h"
#include "delivery/ui/HtmlPublisherDialog.h"
#include "log/EventLog.h"
#include "log/ui/EventLogWindow.h"
#include "platform/CallRelay.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserStore.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <csignal>
#include <cstdio>
#include <vector>

namespace stillwave {

Application::Application()
    : signals_(std::make_unique<TerminationSignals>()),
      instance_(std::make_unique<SingleInstance>())
{
    connect(signals_.get(), &TerminationSignals::Received, this, &Application::OnTerminationSignal);
    // The program ends when its main window closes, not when the last window of any kind does
    // (the event log window may outlive a hidden main window).
    QApplication::setQuitOnLastWindowClosed(false);
    // Every dialog, message boxes included, leaves its title whole in the title bar.
    qApp->installEventFilter(new TitleFitter(this));
}

Application::~Application()
{
    // The window side borrows the engine's parts: it goes first.
    publishing_.reset();
    pictureCommands_.reset();
    if (overlayCommands_)
        overlayCommands_->ForgetPipeline();
    captureCommands_.reset();
    lifecycle_.reset();
    window_.reset();
    engine_.reset();
}

ConfigTree& Application::SettingsTree()
{
    return engine_->Tree();
}

OverlaySet& Application::Overlays()
{
    return engine_->Overlays();
}

EventLog& Application::Log()
{
    return engine_->Log();
}

const std::string& Application::ProgramFolder() const
{
    return engine_->ProgramFolder();
}

bool Application::Startup()
{
    if (!ClaimSingleInstance())
        return false;
    store_ = std::make_unique<UserStore>();
    engine_ = std::make_unique<Engine>(*store_);
    AttachEventLogWindow(engine_->Log(), *store_);
    engine_->OpenFiles();
    ShowSplash();
    CreateMainWindow();
    ShowFolderProblem();
    CountRun();
    StartCapture();
    StartPublishing();
    StartEmail();
    engine_->StartWorkers();
    if (engine_->Archive()) {
        connect(window_.get(), &MainWindow::MakeTimelapseRequested, this,
                &Application::ShowTimelapse);
        window_->EnableCommand(Command::MakeTimelapse);
    }
    started_ = true;
    if (reloadPending_)
        ReloadSettings();
    RunStartUpTips();
    return true;
}

bool Application::ClaimSingleInstance()
{
    if (instance_->Acquire()) {
        // A later start brings this window forward instead of a second one.
        instance_->Listen([this] {
            if (window_)
                window_->ShowFromTray();
        });
        return true;
    }
    const SingleInstance::Holder holder = instance_->LockHolder();
    if (holder.headless) {
        // A copy without a window: there is nothing to bring forward, and the user is told what
        // keeps this window from starting.
        const QString text =
            QStringLiteral("Orvello Stillwave is already running as a headless copy (process %1). "
                           "Stop it before starting the window.")
                .arg(holder.pid);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
        if (!endRequested_)
            QMessageBox::information(nullptr, QStringLiteral("Orvello Stillwave"), text);
        return false;
    }
    const bool raised = instance_->AskToRaise();
    const QString text = QStringLiteral("Orvello Stillwave is already running.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    // The running copy's window coming forward says it; an older copy that cannot be asked
    // gets the message box.
    if (!raised && !endRequested_)
        QMessageBox::information(nullptr, QStringLiteral("Orvello Stillwave"), text);
    return false;
}

void Application::ShowFolderProblem()
{
    const std::string problem = engine_->FolderProblemText("\n\n");
    if (problem.empty() || endRequested_)
        return;
    // Not modal: start-up goes on (the program runs, only without saving), and a session without
    // anyone at the screen is not held up.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvello Stillwave"),
                                QString::fromStdString(problem), QMessageBox::Ok, window_.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void Application::ShowSplash()
{
    splash_ = new SplashWindow;
    splash_->ShowSplash(SplashWindow::kDisplayTimeMs);
    // Start-up goes on at once; the splash closes at its first tick.
    splash_->SetKeepOpen(false);
}

void Application::CreateMainWindow()
{
    // The engine's capture controller is there already: minimizing and closing the window reach it.
    window_ = std::make_unique<MainWindow>();
    lifecycle_ = std::make_unique<WindowLifecycle>(*window_, engine_->Tree(), *store_,
                                                   engine_->Capture());
    connect(window_.get(), &MainWindow::ExitRequested, window_.get(), &QWidget::close);
    connect(window_.get(), &MainWindow::EventLogRequested, this,
            [this] { engine_->Log().ShowWindow(); });
    connect(window_.get(), &MainWindow::TipsRequested, this, &Application::ShowTips);
    connect(window_.get(), &MainWindow::AboutRequested, this, &Application::ShowAbout);
    connect(window_.get(), &MainWindow::HtmlPublisherRequested, this,
            &Application::ShowHtmlPublisher);
    window_->EnableCommand(Command::HtmlPublisher);
    connect(window_.get(), &MainWindow::SetupWizardRequested, this, &Application::RunWizardCommand);
    window_->EnableCommand(Command::SetupWizard);
    connect(window_.get(), &MainWindow::SettingsRequested, this,
            [this](SettingsPage page) { ShowSettings(SettingsDialog::NodeOf(page)); });
    for (Command id : {Command::GeneralSettings, Command::FtpSettings, Command::JpegSettings,
                       Command::Sounds, Command::DialUpSettings, Command::EmailSettings})
        window_->EnableCommand(id);
    connect(window_.get(), &MainWindow::Closing, this, [] { QCoreApplication::quit(); });
    new HelpCommands(*window_,
                     QString::fromStdString(AppFolders::DataFolder(
                         QCoreApplication::applicationDirPath().toStdString())),
                     QString::fromUtf8(build::kSupportEmail), QString::fromUtf8(build::kWebSite));
    connect(qApp, &QGuiApplication::commitDataRequest, this, &Application::SaveForSessionEnd);
    RestoreBarLayout(*window_, *store_);
    // Restored or in its default place, the window opens wholly on the screen.
    if (!RestorePlacement(window_.get(), engine_->Tree(), kPositionsGroup, kMainWindowPlacement,
                          true, true))
        KeepOnScreen(*window_);
    window_->show();
    if (splash_)
        splash_->raise();  // it stays above the main window that appeared after it
}

void Application::CountRun()
{
    engine_->CountRun([this] {
        // Skipped when the program is already ending: a request to end that arrived before it
        // would only close it again at once.
        if (!endRequested_)
            RunWizard();
    });
}

void Application::RunWizard()
{
    ConfigTree& tree = engine_->Tree();
    EventLog& log = engine_->Log();
    SetupWizardParts parts{
        tree,
        engine_->Capture().Devices(),
        [this] { ShowHtmlPublisher(); },
        LoginAutostart(),
        QCoreApplication::applicationFilePath().toStdString(),
        [&tree, &log](QLineEdit& ftpFolder, QLineEdit& webFolder, const QString& webSite) {
            FtpConnectionTest(tree, log, SystemUrlOpener())
                .Run(ftpFolder, webFolder, webSite, ftpFolder.window());
        },
        [&tree, &log](QWidget* parent) {
            Settings settings(tree);
            ScreenCaptureDialog dialog(settings, log, parent);
            dialog.exec();
        },
    };
    const std::string dataFolder =
        AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString());
    SetupWizard wizard(tree, SetupWizardSteps(parts),
                       QString::fromStdString(JoinPath(dataFolder, "Help")), SystemUrlOpener(),
                       window_.get());
    wizard.exec();
}

void Application::RunWizardCommand()
{
    RunWizard();
    if (endRequested_)
        return;
    FollowCaptureSettings(engine_->Capture(), engine_->Tree());
    captureCommands_->UpdateState();
    publishing_->FollowSetting();
}

// SIGHUP: the settings command line changed the files. What the windows show follows, as after
// the setup wizard.
void Application::ReloadSettings()
{
    if (endRequested_)
        return;
    if (!started_) {
        reloadPending_ = true;  // start-up takes it once everything it changes exists
        return;
    }
    const ProfileReload::Outcome outcome =
        engine_->ReloadFiles([this](const std::function<void()>& replace) {
            if (overlayCommands_)
                overlayCommands_->ReplaceSet(replace);
            else
                replace();
        });
    if (!outcome.profileChanged)
        return;
    captureCommands_->UpdateState();
    publishing_->FollowSetting();
}

void Application::StartCapture()
{
    ConfigTree& tree = engine_->Tree();
    CaptureController& capture = engine_->Capture();
    FrameFlow& flow = engine_->StartFrameFlow(false);
    captureCommands_ = std::make_unique<CaptureCommands>(*window_, capture);
    captureCommands_->AttachEditors(tree, flow);
    if (ChromaMotionEditors* editors = captureCommands_->Editors())
        editors->SetEmailSettings([this] { ShowSettings(SettingsDialog::kEmailServer); });
    captureCommands_->AttachPipeline(tree, flow);
    FramePipeline& pipeline = flow.Pipeline();
    pictureCommands_ = std::make_unique<PictureCommands>(*window_, tree, engine_->Log(), capture,
                                                         *captureCommands_);
    // The window owns it; it edits the set the pipeline draws.
    auto* overlayCommands = new OverlayCommands(
        *window_, tree, engine_->Overlays(), pipeline, engine_->ProgramFolder(),
        AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString()));
    overlayCommands_ = overlayCommands;
    overlayCommands->SetEventLog(&engine_->Log());
    if (CStillwaveView* view = captureCommands_->View())
        overlayCommands->AttachView(*view);
    // The window owns it too; it opens the effects editor on the live video and on pictures.
    effects_ = new EffectsCommands(*window_, tree, capture, pipeline, engine_->Overlays());
    if (PropertiesWindow* properties = overlayCommands->Properties())
        properties->SetImageEffectsHook(effects_->ElementHook());
    // The window owns it; its history starts from the overlay and the live chain as loaded.
    new UndoCommands(*window_, engine_->Overlays(), pipeline.LiveChain(), *overlayCommands,
                     effects_);
    engine_->ConnectCapture();
    captureCommands_->UpdateState();
}

// The upload worker's status, sound and dial-up window reach the window through these commands.
void Application::StartPublishing()
{
    publishing_ = std::make_unique<PublishingCommands>(*window_, engine_->Tree(),
                                                       *engine_->Publishing());
    // A command from the broker switches publishing: the window's switch follows.
    connect(engine_.get(), &Engine::PublishingSwitched, publishing_.get(),
            &PublishingCommands::FollowSetting);
}

void Application::StartEmail()
{
    MainWindow* window = window_.get();
    // A child of the window, so a status still queued when the window goes is dropped; and the
    // connection's thread, which may report after the worker has stopped, then posts nothing.
    const CallPoster status = (new CallRelay(window))->Poster();
    engine_->SetEmailStatus([window, status, open = emailStatusOpen_](const std::string& text) {
        if (*open)
            status.Post([window, text = QString::fromStdString(text)] { window->SetStatusText(text); });
    });
    connect(window_.get(), &MainWindow::EmailImageRequested, this, &Application::EmailImageNow);
    window_->EnableCommand(Command::EmailImage);
}

// "E-mail Image": a fresh frame first where a device is connected, then the composed picture.
void Application::EmailImageNow()
{
    const EmailPictureSource picture = [this] { return engine_->PictureNow(); };
    std::string failure;
    if (!EmailImage(engine_->Tree(), picture, engine_->Log(), engine_->ProgramFolder(),
                    OpenWithDesktop, &failure) &&
        !failure.empty())
        QMessageBox::warning(window_.get(), QStringLiteral("E-mail Image"),
                             QString::fromStdString(failure));
}

void Application::SaveAtShutdown()
{
    const bool saved = engine_->Shutdown();
    *emailStatusOpen_ = false;  // the window goes soon; a delivery left running tells it nothing
    if (saved || endRequested_)
        return;
    // A folder that still cannot be written was told at start.
    if (!engine_->FolderProblem().empty() &&
        !AppFolders::WriteProblem(engine_->ProgramFolder()).empty())
        return;
    // Closed by the user, who can still do something about it; after a signal nobody is there
    // to read a message box, and the event log holds the failure.
    QMessageBox::warning(
        nullptr, QStringLiteral("Orvello Stillwave"),
        QStringLiteral("The settings could not be saved.\n\n%1")
            .arg(QString::fromStdString(engine_->LastSaveFailure())));
}

void Application::RunStartUpTips()
{
    if (endRequested_ || !TipDialog::ShowAtStartUp(*store_))
        return;
    ShowTips();
}

void Application::ShowTips()
{
    TipDialog dialog(*store_, BuiltInTips(), window_.get());
    dialog.exec();
}

void Application::ShowAbout()
{
    AboutDialog dialog(window_.get());
    dialog.exec();
}

void Application::ShowHtmlPublisher()
{
    HtmlPublisherSetup setup;
    setup.folders = {AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString()),
                     engine_->ProgramFolder()};
    setup.sources.captureConnected = [this] { return engine_->Capture().IsConnected(); };
    // The first-run wizard opens the publisher before the pipeline exists: no picture then.
    setup.sources.freshPicture = [this] { return engine_->PictureNow(); };
    if (const CStillwaveView* view = captureCommands_ ? captureCommands_->View() : nullptr) {
        if (const VideoWindow* video = view->Window())
            setup.video = {static_cast<std::uint32_t>(video->PictureSize().width()),
                           static_cast<std::uint32_t>(video->PictureSize().height())};
    }
    setup.opener = SystemUrlOpener();
    HtmlPublisherDialog dialog(engine_->Tree(), engine_->Log(), std::move(setup), window_.get());
    dialog.exec();
}

void Application::ShowTimelapse()
{
    TimelapseDialog dialog(*engine_->Archive(), std::time(nullptr), window_.get());
    dialog.exec();
}

bool Application::ShowSettings(int firstNode)
{
    SettingsDialogParts parts;
    parts.log = &engine_->Log();
    parts.programPath = QCoreApplication::applicationFilePath().toStdString();
    parts.frameRate = [this](std::uint32_t framesPerSecond) {
        engine_->Capture().SetPreviewFrameRate(framesPerSecond);
    };
    parts.sendEmailTest = [this](EmailWorker::DeliveryDone done) {
        if (EmailWorker* email = engine_->Email())
            email->SendNow(std::move(done));
        else
            done({JobOutcome::Failed, "E-mail is not running."});
    };
    parts.helpFolder = QString::fromStdString(JoinPath(
        AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString()), "Help"));
    parts.opener = SystemUrlOpener();
    parts.programFolder = engine_->ProgramFolder();
    // The added destinations' queues, and the live view server, follow what the pages stored.
    parts.applied = [this] {
        if (Publisher* publisher = engine_->Publishing())
            publisher->FollowDestinations();
        engine_->FollowLiveServer();
        // The broker connection and the webhook follow the Automation page.
        if (HomeAutomation* automation = engine_->Automation())
            automation->Follow();
        if (Archiver* archiver = engine_->Archive())
            archiver->Follow();
    };
    // Over the window it was asked from (the motion dialog's "E-Mail Settings >>"), else over
    // the main window.
    QWidget* over = QApplication::activeWindow();
    SettingsDialog dialog(engine_->Tree(), std::move(parts), firstNode, over ? over : window_.get());
    return dialog.exec() == QDialog::Accepted;
}

void Application::SaveWindowPlacement()
{
    if (lifecycle_)
        lifecycle_->SavePlacement();
}

void Application::SaveForSessionEnd()
{
    // The session may end the process without a close: keep now what a close would keep.
    SaveWindowPlacement();
    if (engine_)
        engine_->SaveAll();
}

void Application::TearDownWindow()
{
    if (window_)
        window_->Tray()->hide();
}

void Application::Shutdown()
{
    if (!started_)
        return;
    if (window_ && window_->isVisible())
        SaveWindowPlacement();
    TearDownWindow();
    // The engine stores the live chain, saves and stops its workers.
    SaveAtShutdown();
    publishing_.reset();
    pictureCommands_.reset();
    if (overlayCommands_)
        overlayCommands_->ForgetPipeline();
    captureCommands_.reset();
    if (splash_)
        splash_->close();
    lifecycle_.reset();
    window_.reset();
    engine_->Close();
    store_->Sync();
}

void Application::OnTerminationSignal(int signalNumber)
{
    if (signalNumber == SIGHUP)
        return ReloadSettings();
    if (endRequested_)
        return;
    endRequested_ = true;
    CloseModalDialogs();
    if (window_) {
        window_->SetExiting(true);
        window_->close();  // saves the placement
    }
    QCoreApplication::exit(0);
}

void Application::CloseModalDialogs()
{
    // Each modal dialog runs an event loop of its own; ending them lets the code that opened
    // them go on, and start-up skips the rest of its questions.
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

}  // namespace stillwave
