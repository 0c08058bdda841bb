#pragma once

#include "app/EngineStatus.h"
#include "app/ProfileReload.h"
#include "config/ConfigTree.h"
#include "overlay/OverlaySet.h"

#include <QImage>
#include <QObject>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace stillwave {

class Archiver;
class CallRelay;
class CaptureController;
class DeviceList;
class EmailWorker;
class EventLog;
class FrameFlow;
class DestinationEvents;
class FreshPicture;
class HomeAutomation;
struct AutomationCommand;
class LiveServer;
class Publisher;
class SettingsSaver;
class UserStore;

// What captures, composes, publishes and e-mails, with or without a window: the main settings
// tree, the overlay set, the event log, the capture controller, the frame flow into the frame
// pipeline, the upload and e-mail workers and the settings saver, started and stopped in their
// fixed order. The window program and the headless service each drive the same steps and add
// what is theirs in between (a window, a wizard, a lock, signals). User-interface thread.
//
// Start-up: OpenFiles, (IsSetUp), CountRun, StartFrameFlow, ConnectCapture, StartWorkers.
// Shutdown: Shutdown, then, once whatever borrowed the parts has gone, Close.
class Engine : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Empty: the program folder of AppFolders (STILLWAVE_HOME, else the user's data folder).
        std::string programFolder;
        // Null: every capture device of the machine and the Test Pattern.
        std::unique_ptr<DeviceList> devices;
        // How often a change is looked for and saved while running.
        int saveCheckMs = 2000;
        // Wall-clock seconds for the archive and its daily video; std::time when empty (tests
        // move it).
        std::function<std::time_t()> clock;
    };

    Engine(UserStore& store, Options options);
    explicit Engine(UserStore& store);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Creates the program folder (a folder that cannot be written is told on standard error at
    // once: the event log cannot keep it in its file), opens "Log.txt" and posts "Application
    // Started", loads the overlay set ("Default.oro", else "Default.bko") and the profile
    // ("Default.orp", else "Default.bkp"). A window that shows the event log is attached to Log()
    // before this.
    void OpenFiles();
    // Why the program folder cannot be written; empty when it can.
    const std::string& FolderProblem() const { return folderProblem_; }
    // What a user is told about it, `gap` between its two sentences; empty when it can.
    std::string FolderProblemText(const std::string& gap) const;
    // The profile loaded has been through a start ("RunTimes" above 0).
    bool IsSetUp() const;
    // Counts this start in "RunTimes". On the first, the first-run defaults are stored,
    // `firstRunSetup` runs (the setup wizard; may be empty) and the profile is saved at once.
    void CountRun(const std::function<void()>& firstRunSetup = {});
    // The frame flow over the capture session, with the live effect chain from "PreImgFx".
    // `withoutWindow`: it composes at the picture's own size, with no video window to attach.
    FrameFlow& StartFrameFlow(bool withoutWindow);
    // Connects the device the settings remember ("DriverActive", "DriverIndex").
    void ConnectCapture();
    // Reads the profile and the overlay set from disk again (another process changed them: the
    // settings command line) and applies them to the running parts: the capture device follows,
    // and the picture is composed again. A file that cannot be used keeps what is in force, and
    // the event log says so. `replacer` runs the overlay set's replacement (a window holding
    // elements lets go of them first); may be empty.
    ProfileReload::Outcome ReloadFiles(const ProfileReload::OverlayReplacer& replacer = {});
    // Where the e-mail worker's status texts go (a window's status pane); before StartWorkers.
    void SetEmailStatus(std::function<void(const std::string&)> status);
    // The saver's periodic check, the upload worker, the e-mail worker, home automation (MQTT,
    // webhooks) and the archiver; motion sets off one upload and one e-mail from then on.
    void StartWorkers();

    // The live view server as the profile sets it: started, stopped or started again with new
    // settings; the tokens in force follow the profile. A server that cannot start is posted to
    // the event log; one that starts posts its addresses. From StartWorkers on; Shutdown stops it.
    void FollowLiveServer();
    LiveServer* Live() { return live_.get(); }  // null while it is not running

    // A fresh frame where a device is connected, then a whole copy of the composed picture
    // (null when there is none).
    QImage PictureNow();
    // Saves the overlay set and the profile now, each backup first. True when both were written.
    bool SaveAll();
    const std::string& LastSaveFailure() const;

    // The live effect chain stored and emptied, the frame grabbing stopped, everything saved,
    // the workers stopped (each within its bound). True when the save succeeded.
    bool Shutdown();
    // The frame flow, the capture session and the workers go, then the event log closes.
    void Close();

    // What the engine is doing now: camera, picture, publishing, motion. This thread.
    EngineStatus Status() const;
    // The same for any thread, refreshed every second from StartWorkers until Shutdown.
    const EngineStatusBoard& StatusBoard() const { return statusBoard_; }

    ConfigTree& Tree() { return tree_; }
    OverlaySet& Overlays() { return overlays_; }
    EventLog& Log() { return *log_; }
    CaptureController& Capture() { return *capture_; }
    FrameFlow* Flow() { return flow_.get(); }  // null before StartFrameFlow
    Publisher* Publishing() { return publisher_.get(); }  // null before StartFrameFlow
    EmailWorker* Email() { return email_.get(); }  // null before StartWorkers
    HomeAutomation* Automation() { return automation_.get(); }  // null before StartWorkers
    Archiver* Archive() { return archiver_.get(); }  // null before StartWorkers
    const std::string& ProgramFolder() const { return programFolder_; }

    // What a command from home automation asks, on this thread; `origin` is logged already.
    void RunAutomationCommand(const AutomationCommand& command, const std::string& origin);

Q_SIGNALS:
    // "Publishing" was switched by something other than the window (a command from the broker).
    void PublishingSwitched();

private:
    // Grabs at the live view's rate while it has viewers, stops when the last has gone.
    void FollowLiveViewers();
    void StartEmail();
    void StopEmail();
    void StartAutomation();
    // The added destinations' upload results since the last look, to home automation.
    void ReportDestinationResults();
    void StartArchiver();

    std::string programFolder_;
    std::string folderProblem_;
    const int saveCheckMs_;
    const std::function<std::time_t()> clock_;
    ConfigTree tree_;
    OverlaySet overlays_;  // outlives everything that draws it
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<CaptureController> capture_;
    std::unique_ptr<FrameFlow> flow_;
    std::unique_ptr<Publisher> publisher_;
    std::function<void(const std::string&)> emailStatus_;
    // A frame grabbed for each e-mail, so that it carries what the camera sees when it is sent.
    std::unique_ptr<FreshPicture> emailPicture_;
    std::unique_ptr<EmailWorker> email_;
    std::unique_ptr<HomeAutomation> automation_;
    std::unique_ptr<DestinationEvents> destinationEvents_;
    std::unique_ptr<Archiver> archiver_;
    std::unique_ptr<SettingsSaver> saver_;
    QTimer* saveTimer_ = nullptr;
    std::unique_ptr<LiveServer> live_;
    // While the live view has viewers and nothing else grabs frames (no preview, no motion
    // detection), frames are grabbed at its rate, so what they see moves.
    QTimer* liveGrabTimer_ = nullptr;
    CallRelay* liveRelay_ = nullptr;  // the server's viewer news, to this thread
    std::string liveSettings_;  // what the running server was started with
    bool workersStarted_ = false;
    FrameRateMeter frameRate_;
    EngineStatusBoard statusBoard_;
    QTimer* statusTimer_ = nullptr;
    bool closed_ = false;
};

}  // namespace stillwave
