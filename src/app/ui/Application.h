#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <string>

namespace stillwave {

class CaptureCommands;
class ConfigTree;
class EffectsCommands;
class Engine;
class EventLog;
class MainWindow;
class OverlayCommands;
class OverlaySet;
class PictureCommands;
class PublishingCommands;
class SingleInstance;
class SplashWindow;
class TerminationSignals;
class UserStore;
class WindowLifecycle;

// The application object: the engine (settings, event log, capture, frame pipeline, workers)
// with the main window, its commands and dialogs on top, started and shut down in their fixed
// order. Other parts get what they need from it when they are created; nothing reaches it as a
// global.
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

    ConfigTree& SettingsTree();
    OverlaySet& Overlays();
    EventLog& Log();
    UserStore& Store() { return *store_; }
    MainWindow* Window() { return window_.get(); }
    PublishingCommands* Publishing() { return publishing_.get(); }
    const std::string& ProgramFolder() const;

    void ShowTips();
    void ShowAbout();
    void ShowHtmlPublisher();
    void ShowTimelapse();
    // "E-Z Setup", modal. What its steps applied is in the settings when it returns.
    void RunWizard();
    // The "Settings" dialog at the node given (SettingsDialog::Node); true when closed with OK.
    bool ShowSettings(int firstNode);

private:
    bool ClaimSingleInstance();
    void ShowFolderProblem();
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
    void StartPublishing();
    void StartEmail();
    void EmailImageNow();
    void SaveAtShutdown();
    void OnTerminationSignal(int signalNumber);
    static void CloseModalDialogs();

    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<UserStore> store_;
    std::unique_ptr<Engine> engine_;  // outlives the window side, which borrows its parts
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowLifecycle> lifecycle_;
    std::unique_ptr<CaptureCommands> captureCommands_;
    std::unique_ptr<PictureCommands> pictureCommands_;
    QPointer<OverlayCommands> overlayCommands_;  // the window's child
    std::unique_ptr<PublishingCommands> publishing_;
    EffectsCommands* effects_ = nullptr;  // the window's child
    // Whether the e-mail status may still reach the window; shared with the worker's hook.
    std::shared_ptr<std::atomic<bool>> emailStatusOpen_ = std::make_shared<std::atomic<bool>>(true);
    QPointer<SplashWindow> splash_;
    bool started_ = false;
    bool reloadPending_ = false;  // a reload asked for during start-up
    bool endRequested_ = false;
};

}  // namespace stillwave
