#pragma once

#include "config/ConfigTree.h"
#include "overlay/OverlaySet.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

namespace stillwave {

class CaptureCommands;
class CaptureController;
class EffectsCommands;
class EmailWorker;
class EventLog;
class FreshPicture;
class MainWindow;
class OverlayCommands;
class PictureCommands;
class PublishingCommands;
class SettingsSaver;
class SingleInstance;
class SplashWindow;
class TerminationSignals;
class UserStore;
class WindowLifecycle;

// The application object: owns the main settings tree, the event log, the main window and the
// long-lived parts, and runs start-up and shutdown in their fixed order. Other parts get what
// they need from it when they are created; nothing reaches it as a global.
class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // Start-up. False: end the process at once (another copy runs, or the window failed).
    bool Startup();
    // Shutdown: saves the profile (backup first) and stops the workers. Only after Startup()
    // returned true.
    void Shutdown();
    // A request to end the program arrived (a termination signal); the event loop must not be
    // entered, or has been left.
    bool EndRequested() const { return endRequested_; }

    ConfigTree& SettingsTree() { return tree_; }
    OverlaySet& Overlays() { return overlays_; }
    EventLog& Log() { return *log_; }
    UserStore& Store() { return *store_; }
    MainWindow* Window() { return window_.get(); }
    PublishingCommands* Publishing() { return publishing_.get(); }
    const std::string& ProgramFolder() const { return programFolder_; }

    void ShowTips();
    void ShowAbout();
    void ShowHtmlPublisher();
    // "E-Z Setup", modal. What its steps applied is in the settings when it returns.
    void RunWizard();
    // The "Settings" dialog at the node given (SettingsDialog::Node); true when closed with OK.
    bool ShowSettings(int firstNode);

private:
    bool ClaimSingleInstance();
    void OpenEventLog();
    // A program folder that cannot be written is told once: on standard error at once, and in a
    // message over the main window once that shows; the event log cannot keep it in its file.
    // `gap` goes between its two sentences: a blank line in the window, a space on one line.
    QString FolderProblemText(const QString& gap) const;
    void ReportFolderProblem() const;
    void ShowFolderProblem();
    void LoadOverlays();
    void LoadProfile();
    void ShowSplash();
    void CreateMainWindow();
    void CountRun();
    // Options "Setup Wizard": the wizard, then the device it chose is connected and the
    // publishing switch follows it.
    void RunWizardCommand();
    void ReloadSettings();
    void StartCapture();
    void RunStartUpTips();
    void SaveWindowPlacement();
    void SaveForSessionEnd();
    void TearDownWindow();
    void StartSaving();
    void StartPublishing();
    void StartEmail();
    void StopEmail();
    void EmailImageNow();
    void SaveAtShutdown();
    void OnTerminationSignal(int signalNumber);
    static void CloseModalDialogs();

    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<UserStore> store_;
    ConfigTree tree_;
    OverlaySet overlays_;  // outlives the window and the capture parts that draw it
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<CaptureController> capture_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowLifecycle> lifecycle_;
    std::unique_ptr<CaptureCommands> captureCommands_;
    std::unique_ptr<PictureCommands> pictureCommands_;
    QPointer<OverlayCommands> overlayCommands_;  // the window's child
    std::unique_ptr<PublishingCommands> publishing_;
    EffectsCommands* effects_ = nullptr;  // the window's child
    // Grabs a frame for each e-mail, so that it carries what the camera sees when it is sent.
    std::unique_ptr<FreshPicture> emailPicture_;
    std::unique_ptr<EmailWorker> email_;  // takes its pictures from the capture commands' pipeline
    // Whether the e-mail status may still reach the window; shared with the worker's hook.
    std::shared_ptr<std::atomic<bool>> emailStatusOpen_ = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<SettingsSaver> saver_;
    QTimer* saveTimer_ = nullptr;
    QPointer<SplashWindow> splash_;
    std::string programFolder_;
    std::string folderProblem_;  // why the program folder cannot be written; empty when it can
    bool started_ = false;
    bool reloadPending_ = false;  // a reload asked for during start-up
    bool endRequested_ = false;
};

}  // namespace stillwave
