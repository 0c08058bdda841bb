#include "app/ui/Application.h"

#include "BuildConfig.h"
#include "app/AppFolders.h"
#include "app/ProfileFiles.h"
#include "app/ProfileReload.h"
#include "app/SettingsSaver.h"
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
#include "compose/FreshPicture.h"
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
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlayFile.h"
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
    saver_.reset();
    publishing_.reset();
    if (emailPicture_)
        emailPicture_->Cancel();  // the worker's stop must not wait for a grab waiting for us
    email_.reset();
    pictureCommands_.reset();
    if (overlayCommands_)
        overlayCommands_->ForgetPipeline();
    captureCommands_.reset();
    lifecycle_.reset();
    window_.reset();
    capture_.reset();
    log_.reset();
}

bool Application::Startup()
{
    if (!ClaimSingleInstance())
        return false;
    store_ = std::make_unique<UserStore>();
    tree_.SetFileKey(build::kProfileKey);
    programFolder_ = AppFolders::ProgramFolder();
    const bool haveFolder = AppFolders::EnsureProgramFolder(programFolder_);
    folderProblem_ = AppFolders::WriteProblem(programFolder_);
    ReportFolderProblem();
    OpenEventLog();
    if (!haveFolder)
        log_->Post("MainThread", "Unable to create the program folder", programFolder_, kSeverityError);
    LoadOverlays();
    LoadProfile();
    ShowSplash();
    CreateMainWindow();
    ShowFolderProblem();
    CountRun();
    StartCapture();
    StartSaving();
    StartPublishing();
    StartEmail();
    captureCommands_->SetMotionActions([publishing = publishing_.get()] { publishing->PublishNow(); },
                                       [email = email_.get()] { email->SendNow(); });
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

void Application::OpenEventLog()
{
    log_ = std::make_unique<EventLog>(*store_);
    AttachEventLogWindow(*log_, *store_);
    log_->Open(JoinPath(programFolder_, "Log.txt"));
    log_->Post("MainThread", "Application Started", "", kSeverityInformation);
}

QString Application::FolderProblemText(const QString& gap) const
{
    return QStringLiteral("The program folder %1 cannot be written (%2).%3"
                          "The settings, the overlay set and the event log are not saved.")
        .arg(QString::fromStdString(programFolder_), QString::fromStdString(folderProblem_), gap);
}

void Application::ReportFolderProblem() const
{
    if (folderProblem_.empty())
        return;
    const QString text = FolderProblemText(QStringLiteral(" "));
    std::fprintf(stderr, "Orvello Stillwave: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void Application::ShowFolderProblem()
{
    if (folderProblem_.empty() || endRequested_)
        return;
    // Not modal: start-up goes on (the program runs, only without saving), and a session without
    // anyone at the screen is not held up.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvello Stillwave"),
                                FolderProblemText(QStringLiteral("\n\n")), QMessageBox::Ok,
                                window_.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void Application::LoadOverlays()
{
    std::vector<std::string> refused;
    DefaultOverlayFiles(programFolder_).Load(overlays_, &refused);
    for (const std::string& path : refused)
        log_->Post("MainThread", overlay_file::kTooManyElementsMessage, path, kSeverityWarning);
}

void Application::LoadProfile()
{
    ProfileFiles(programFolder_).Load(tree_);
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
    // The capture controller comes first: minimizing and closing the window reach it.
    capture_ = std::make_unique<CaptureController>(tree_, *log_);
    window_ = std::make_unique<MainWindow>();
    lifecycle_ = std::make_unique<WindowLifecycle>(*window_, tree_, *store_, *capture_);
    connect(window_.get(), &MainWindow::ExitRequested, window_.get(), &QWidget::close);
    connect(window_.get(), &MainWindow::EventLogRequested, this, [this] { log_->ShowWindow(); });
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
    if (!RestorePlacement(window_.get(), tree_, kPositionsGroup, kMainWindowPlacement, true, true))
        KeepOnScreen(*window_);
    window_->show();
    if (splash_)
        splash_->raise();  // it stays above the main window that appeared after it
}

void Application::CountRun()
{
    Settings settings(tree_);
    const std::uint32_t runTimes = settings.Number(SettingId::RunTimes);
    if (runTimes == 0) {
        settings.StoreFirstRunDefaults();
        // Skipped when the program is already ending: a request to end that arrived before it
        // would only close it again at once.
        if (!endRequested_)
            RunWizard();
    }
    settings.SetNumber(SettingId::RunTimes, runTimes + 1);
    if (runTimes == 0) {
        // Saved with this run already counted: a profile whose "RunTimes" is 0 is not usable
        // and would be passed over at the next start, so a program ended by a signal during the
        // wizard, or killed any time later, would start from nothing again and lose what the
        // wizard's steps applied.
        ProfileFiles(programFolder_).SaveProfileOnly(tree_);
    }
}

void Application::RunWizard()
{
    SetupWizardParts parts{
        tree_,
        capture_->Devices(),
        [this] { ShowHtmlPublisher(); },
        LoginAutostart(),
        QCoreApplication::applicationFilePath().toStdString(),
        [this](QLineEdit& ftpFolder, QLineEdit& webFolder, const QString& webSite) {
            FtpConnectionTest(tree_, *log_, SystemUrlOpener())
                .Run(ftpFolder, webFolder, webSite, ftpFolder.window());
        },
        [this](QWidget* parent) {
            Settings settings(tree_);
            ScreenCaptureDialog dialog(settings, *log_, parent);
            dialog.exec();
        },
    };
    const std::string dataFolder =
        AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString());
    SetupWizard wizard(tree_, SetupWizardSteps(parts),
                       QString::fromStdString(JoinPath(dataFolder, "Help")), SystemUrlOpener(),
                       window_.get());
    wizard.exec();
}

void Application::RunWizardCommand()
{
    RunWizard();
    if (endRequested_)
        return;
    FollowCaptureSettings(*capture_, tree_);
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
    ProfileReload reload(programFolder_, tree_, overlays_, *saver_, *log_);
    reload.SetOverlayReplacer([this](const std::function<void()>& replace) {
        if (overlayCommands_)
            overlayCommands_->ReplaceSet(replace);
        else
            replace();
    });
    const ProfileReload::Outcome outcome = reload.Run();
    if (!outcome.profileChanged)
        return;
    if (outcome.captureChanged)
        FollowCaptureSettings(*capture_, tree_);
    capture_->SetPreviewFrameRate(SettingsReader(tree_).Number(SettingId::PreviewFrameRate));
    captureCommands_->UpdateState();
    publishing_->FollowSetting();
}

void Application::StartCapture()
{
    captureCommands_ = std::make_unique<CaptureCommands>(*window_, *capture_);
    captureCommands_->AttachEditors(tree_);
    if (ChromaMotionEditors* editors = captureCommands_->Editors())
        editors->SetEmailSettings([this] { ShowSettings(SettingsDialog::kEmailServer); });
    captureCommands_->AttachPipeline(tree_, overlays_, log_.get());
    pictureCommands_ =
        std::make_unique<PictureCommands>(*window_, tree_, *log_, *capture_, *captureCommands_);
    // The window owns it; it edits the set the pipeline draws.
    auto* overlayCommands = new OverlayCommands(
        *window_, tree_, overlays_, *captureCommands_->Pipeline(), programFolder_,
        AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString()));
    overlayCommands_ = overlayCommands;
    overlayCommands->SetEventLog(log_.get());
    if (CStillwaveView* view = captureCommands_->View())
        overlayCommands->AttachView(*view);
    // The window owns it too; it opens the effects editor on the live video and on pictures.
    effects_ = new EffectsCommands(*window_, tree_, *capture_, *captureCommands_->Pipeline(),
                                   overlays_);
    if (PropertiesWindow* properties = overlayCommands->Properties())
        properties->SetImageEffectsHook(effects_->ElementHook());
    // The window owns it; its history starts from the overlay and the live chain as loaded.
    new UndoCommands(*window_, overlays_, captureCommands_->Pipeline()->LiveChain(),
                     *overlayCommands, effects_);
    capture_->ConnectAtStartUp();
    captureCommands_->UpdateState();
}

void Application::StartSaving()
{
    saver_ = std::make_unique<SettingsSaver>(programFolder_, tree_, overlays_, *log_);
    saver_->SetPrepare([this] {
        if (captureCommands_ && captureCommands_->Pipeline()) {
            Settings settings(tree_);
            captureCommands_->Pipeline()->LiveChain().SaveToSettings(settings);
        }
    });
    // A change reaches the disk within this period, not only at exit.
    constexpr int kSaveCheckMs = 2000;
    saveTimer_ = new QTimer(this);
    connect(saveTimer_, &QTimer::timeout, this, [this] { saver_->SaveChanged(); });
    saveTimer_->start(kSaveCheckMs);
}

void Application::StartPublishing()
{
    publishing_ = std::make_unique<PublishingCommands>(*window_, tree_, *log_, *capture_,
                                                       *captureCommands_->Pipeline());
    publishing_->Start();
}

void Application::StartEmail()
{
    EmailWorker::Hooks hooks;
    MainWindow* window = window_.get();
    // A child of the window, so a status still queued when the window goes is dropped; and the
    // connection's thread, which may report after the worker has stopped, then posts nothing.
    const CallPoster status = (new CallRelay(window))->Poster();
    hooks.status = [window, status, open = emailStatusOpen_](const std::string& text) {
        if (*open)
            status.Post([window, text = QString::fromStdString(text)] { window->SetStatusText(text); });
    };
    // A fresh frame for every e-mail: with the preview off or paused (a minimized window) the
    // composed picture may be minutes old.
    emailPicture_ = std::make_unique<FreshPicture>(*capture_, *captureCommands_->Pipeline());
    hooks.picture = emailPicture_->WorkerCall();
    email_ = std::make_unique<EmailWorker>(tree_, *log_, std::move(hooks));
    connect(window_.get(), &MainWindow::EmailImageRequested, this, &Application::EmailImageNow);
    window_->EnableCommand(Command::EmailImage);
    email_->StartDefault();
}

void Application::StopEmail()
{
    if (!email_)
        return;
    // A worker waiting for a grab on this thread is let go first.
    emailPicture_->Cancel();
    email_->Stop(true, WorkerThread::kDefaultStopTimeoutMs);
    *emailStatusOpen_ = false;  // the window goes soon; a delivery left running tells it nothing
    // A step still running (a host name lookup, say) uses the worker after Stop gave up on it:
    // the worker is left alive for it; the program is ending anyway.
    if (email_->Abandoned())
        static_cast<void>(email_.release());
}

// "E-mail Image": a fresh frame first where a device is connected, then the composed picture.
void Application::EmailImageNow()
{
    FramePipeline* pipeline = captureCommands_->Pipeline();
    const EmailPictureSource picture = [this, pipeline] {
        if (capture_->IsConnected())
            capture_->GrabFrame();
        return pipeline ? pipeline->ComposedCopy() : QImage();
    };
    std::string failure;
    if (!EmailImage(tree_, picture, *log_, programFolder_, OpenWithDesktop, &failure) &&
        !failure.empty())
        QMessageBox::warning(window_.get(), QStringLiteral("E-mail Image"),
                             QString::fromStdString(failure));
}

void Application::SaveAtShutdown()
{
    saveTimer_->stop();
    if (saver_->SaveAll() || endRequested_)
        return;
    // A folder that still cannot be written was told at start.
    if (!folderProblem_.empty() && !AppFolders::WriteProblem(programFolder_).empty())
        return;
    // Closed by the user, who can still do something about it; after a signal nobody is there
    // to read a message box, and the event log holds the failure.
    QMessageBox::warning(
        nullptr, QStringLiteral("Orvello Stillwave"),
        QStringLiteral("The settings could not be saved.\n\n%1")
            .arg(QString::fromStdString(saver_->LastFailure())));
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
                     programFolder_};
    setup.sources.captureConnected = [this] { return capture_ && capture_->IsConnected(); };
    setup.sources.freshPicture = [this] {
        capture_->GrabFrame();  // composed on this thread before it returns
        // The first-run wizard opens the publisher before the pipeline exists.
        FramePipeline* pipeline = captureCommands_ ? captureCommands_->Pipeline() : nullptr;
        return pipeline ? pipeline->ComposedCopy() : QImage();
    };
    if (const CStillwaveView* view = captureCommands_ ? captureCommands_->View() : nullptr) {
        if (const VideoWindow* video = view->Window())
            setup.video = {static_cast<std::uint32_t>(video->PictureSize().width()),
                           static_cast<std::uint32_t>(video->PictureSize().height())};
    }
    setup.opener = SystemUrlOpener();
    HtmlPublisherDialog dialog(tree_, *log_, std::move(setup), window_.get());
    dialog.exec();
}

bool Application::ShowSettings(int firstNode)
{
    SettingsDialogParts parts;
    parts.log = log_.get();
    parts.programPath = QCoreApplication::applicationFilePath().toStdString();
    parts.frameRate = [this](std::uint32_t framesPerSecond) {
        if (capture_)
            capture_->SetPreviewFrameRate(framesPerSecond);
    };
    parts.sendEmailTest = [this](EmailWorker::DeliveryDone done) {
        if (email_)
            email_->SendNow(std::move(done));
        else
            done({JobOutcome::Failed, "E-mail is not running."});
    };
    parts.helpFolder = QString::fromStdString(JoinPath(
        AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString()), "Help"));
    parts.opener = SystemUrlOpener();
    // Over the window it was asked from (the motion dialog's "E-Mail Settings >>"), else over
    // the main window.
    QWidget* over = QApplication::activeWindow();
    SettingsDialog dialog(tree_, std::move(parts), firstNode, over ? over : window_.get());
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
    if (saver_)
        saver_->SaveAll();
}

void Application::TearDownWindow()
{
    // The live chain goes into the settings once more and is emptied, so nothing runs it after
    // this; the picture stops being grabbed.
    if (saver_)
        saver_->SetPrepare({});
    if (captureCommands_ && captureCommands_->Pipeline()) {
        EffectChain& chain = captureCommands_->Pipeline()->LiveChain();
        Settings settings(tree_);
        chain.SaveToSettings(settings);
        chain.ClearChain();
    }
    if (window_)
        window_->Tray()->hide();
    if (capture_)
        capture_->StopGrabbing();
}

void Application::Shutdown()
{
    if (!started_)
        return;
    if (window_ && window_->isVisible())
        SaveWindowPlacement();
    TearDownWindow();
    SaveAtShutdown();
    if (captureCommands_)
        captureCommands_->SetMotionActions({}, {});
    if (publishing_)
        publishing_->Stop();
    StopEmail();
    if (capture_)
        capture_->StopGrabbing();
    publishing_.reset();
    pictureCommands_.reset();
    if (overlayCommands_)
        overlayCommands_->ForgetPipeline();
    captureCommands_.reset();
    if (splash_)
        splash_->close();
    lifecycle_.reset();
    window_.reset();
    capture_.reset();
    log_->Close();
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
