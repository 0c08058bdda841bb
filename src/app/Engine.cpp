/*
 * Owns the long-lived parts of the program and wires them around one settings tree. OpenFiles
 * loads the profile and overlays, StartFrameFlow builds the picture pipeline and the publisher,
 * and StartWorkers then starts timers and workers around whichever of those exist. Frames arriving
 * from capture are composed by the frame flow, and the composed picture feeds the live view,
 * e-mail, archive and motion events. ReloadFiles passes changed settings on to the running parts.
 * Shutdown saves and stops the work while the parts still exist; Close destroys them, users before
 * what they use.
 */
#include "app/Engine.h"

#include "BuildConfig.h"
#include "app/AppFolders.h"
#include "app/FrameFlow.h"
#include "app/ProfileFiles.h"
#include "app/Publisher.h"
#include "app/SettingsSaver.h"
#include "automation/DestinationEvents.h"
#include "automation/HomeAutomation.h"
#include "archive/Archiver.h"
#include "capture/CaptureController.h"
#include "capture/DeviceList.h"
#include "compose/FreshPicture.h"
#include "config/Settings.h"
#include "delivery/EmailWorker.h"
#include "log/EventLog.h"
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlayFile.h"
#include "platform/CallRelay.h"
#include "platform/TickCount.h"
#include "serve/LiveServer.h"
#include "serve/LiveSettings.h"
#include "serve/LiveTokens.h"

#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace stillwave {

Engine::Engine(UserStore& store) : Engine(store, Options()) {}

// An empty programFolder selects the default one, and options without devices leave the capture
// controller to its own choice. The profile and the overlays are not read here but in OpenFiles.
Engine::Engine(UserStore& store, Options options)
    : programFolder_(options.programFolder.empty() ? AppFolders::ProgramFolder()
                                                   : std::move(options.programFolder)),
      saveCheckMs_(options.saveCheckMs),
      clock_(std::move(options.clock)),
      log_(std::make_unique<EventLog>(store))
{
    // Set before the tree is first loaded or saved.
    tree_.SetFileKey(build::kProfileKey);
    capture_ = options.devices
                   ? std::make_unique<CaptureController>(tree_, *log_, std::move(options.devices))
                   : std::make_unique<CaptureController>(tree_, *log_);
    saver_ = std::make_unique<SettingsSaver>(programFolder_, tree_, overlays_, *log_);
    // Feeds the rate that Status reports; passing this as context ends the connection with the
    // engine.
    connect(capture_.get(), &CaptureController::FrameArrived, this,
            [this] { frameRate_.Frame(TickCountMs()); });
    liveRelay_ = new CallRelay(this);
}

Engine::~Engine()
{
    Close();
}

// The order counts: the folder must exist before the log is opened in it, and the log must be open
// before the loads, whose refusals are posted to it.
void Engine::OpenFiles()
{
    const bool haveFolder = AppFolders::EnsureProgramFolder(programFolder_);
    // Asked even when the folder exists, since an existing one may still be read-only. The problem
    // goes to standard error because a log in that folder could not be written either.
    folderProblem_ = AppFolders::WriteProblem(programFolder_);
    if (!folderProblem_.empty()) {
        std::fprintf(stderr, "Orvello Stillwave: %s\n", FolderProblemText(" ").c_str());
        std::fflush(stderr);
    }
    log_->Open(JoinPath(programFolder_, "Log.txt"));
    log_->Post("MainThread", "Application Started", "", kSeverityInformation);
    if (!haveFolder)
        log_->Post("MainThread", "Unable to create the program folder", programFolder_, kSeverityError);

    std::vector<std::string> refused;
    DefaultOverlayFiles(programFolder_).Load(overlays_, &refused);
    for (const std::string& path : refused)
        log_->Post("MainThread", overlay_file::kTooManyElementsMessage, path, kSeverityWarning);

    ProfileFiles(programFolder_).Load(tree_);
}

// The gap goes between the two sentences, so a caller chooses a space or a line break. Empty when
// the folder can be written.
std::string Engine::FolderProblemText(const std::string& gap) const
{
    if (folderProblem_.empty())
        return {};
    return "The program folder " + programFolder_ + " cannot be written (" + folderProblem_ +
           ")." + gap + "The settings, the overlay set and the event log are not saved.";
}

bool Engine::IsSetUp() const
{
    return ProfileFiles::IsUsable(tree_);
}

// With a stored count of 0 the defaults are stored, the setup runs if one was given, and 1 is
// saved at once. The next start reads 1 and stores 2, leaving that to the regular saves. The count
// is read once, before the defaults, so both tests below agree.
void Engine::CountRun(const std::function<void()>& firstRunSetup)
{
    Settings settings(tree_);
    const std::uint32_t runTimes = settings.Number(SettingId::RunTimes);
    if (runTimes == 0) {
        settings.StoreFirstRunDefaults();
        if (firstRunSetup)
            firstRunSetup();
    }
    settings.SetNumber(SettingId::RunTimes, runTimes + 1);
    if (runTimes == 0) {
        // Saved with this run already counted: a profile whose "RunTimes" is 0 is not usable
        // and would be passed over at the next start, so a program ended by a signal during the
        // first-run setup, or killed any time later, would start from nothing again and lose
        // what the setup applied.
        ProfileFiles(programFolder_).SaveProfileOnly(tree_);
    }
}

// Call it before StartWorkers, which gives e-mail, motion and the live view a picture only if
// flow_ exists. The reference returned is good until Close.
FrameFlow& Engine::StartFrameFlow(bool withoutWindow)
{
    flow_ = std::make_unique<FrameFlow>(tree_, *capture_, overlays_, log_.get());
    // Connected after the frame flow's own connection, so the new frame is composed by the
    // time the live view is told.
    connect(capture_.get(), &CaptureController::FrameArrived, this, [this] {
        // Tested at each frame, because the server comes and goes with the settings.
        if (live_)
            live_->PictureChanged();
    });
    if (withoutWindow)
        flow_->ComposeWithoutWindow();
    publisher_ =
        std::make_unique<Publisher>(tree_, *log_, *capture_, flow_->Pipeline(), programFolder_);
    // The live effects chain is edited outside the settings tree; this copies it in when the saver
    // prepares a save, so its changes are part of what is compared and written.
    saver_->SetPrepare([this] {
        Settings settings(tree_);
        flow_->Pipeline().LiveChain().SaveToSettings(settings);
    });
    return *flow_;
}

void Engine::ConnectCapture()
{
    capture_->ConnectAtStartUp();
}

// The followers are called only when the profile changed, and each only if it has been started. A
// change of the overlays alone needs no more than a new composition.
ProfileReload::Outcome Engine::ReloadFiles(const ProfileReload::OverlayReplacer& replacer)
{
    ProfileReload reload(programFolder_, tree_, overlays_, *saver_, *log_);
    reload.SetOverlayReplacer(replacer);
    const ProfileReload::Outcome outcome = reload.Run();
    if (outcome.profileChanged) {
        if (outcome.captureChanged)
            FollowCaptureSettings(*capture_, tree_);
        capture_->SetPreviewFrameRate(SettingsReader(tree_).Number(SettingId::PreviewFrameRate));
        if (publisher_)
            publisher_->FollowDestinations();
        if (automation_)
            automation_->Follow();
        FollowLiveServer();
        if (archiver_)
            archiver_->Follow();
    }
    // Not left until the next frame: without preview that may be a whole interval away.
    if ((outcome.profileChanged || outcome.overlaysChanged) && flow_) {
        flow_->Pipeline().Compose(true);
        if (live_)
            live_->PictureChanged();
    }
    return outcome;
}

// Has to come before StartWorkers: StartEmail copies the callback into the worker's hooks, so one
// set later does not reach a worker already made.
void Engine::SetEmailStatus(std::function<void(const std::string&)> status)
{
    emailStatus_ = std::move(status);
}

void Engine::StartWorkers()
{
    saveTimer_ = new QTimer(this);
    connect(saveTimer_, &QTimer::timeout, this, [this] { saver_->SaveChanged(); });
    saveTimer_->start(saveCheckMs_);
    // Before the publisher starts, because this installs the observers that its worker reports to.
    StartAutomation();
    if (publisher_)
        publisher_->Start();
    StartEmail();
    // FollowLiveServer does nothing until this is set, so a reload before this point cannot start
    // the server early.
    workersStarted_ = true;
    FollowLiveServer();
    // Put at once, so the board need not wait a second for the timer's first tick.
    statusBoard_.Put(Status());
    statusTimer_ = new QTimer(this);
    connect(statusTimer_, &QTimer::timeout, this, [this] {
        statusBoard_.Put(Status());
        ReportDestinationResults();
    });
    statusTimer_->start(1000);
    StartArchiver();
    if (flow_) {
        // The plain pointers are valid here: StartFrameFlow makes the publisher together with
        // flow_, and e-mail and automation were started above. Shutdown takes these callbacks away
        // again before it stops the three.
        flow_->SetMotionActions([publisher = publisher_.get()] { publisher->PublishNow(); },
                                [email = email_.get()] { email->SendNow(); });
        flow_->SetMotionObserver([this] {
            automation_->MotionSeen(flow_->Pipeline().ComposedCopy());
        });
    }
}

void Engine::StartAutomation()
{
    // The camera is this machine's until cameras have names of their own.
    automation_ = std::make_unique<HomeAutomation>(tree_, *log_, programFolder_,
                                                   QSysInfo::machineHostName().toStdString());
    HomeAutomation::Actions actions;
    actions.command = [this](const AutomationCommand& command, const std::string& origin) {
        RunAutomationCommand(command, origin);
    };
    actions.publishing = [this] { return SettingsReader(tree_).Switch(SettingId::Publishing); };
    actions.status = [this] { return EngineStatusJson(Status()); };
    automation_->SetActions(std::move(actions));
    if (publisher_) {
        // The observers keep a plain pointer, so the automation must outlive the publisher; Close
        // destroys them in that order.
        HomeAutomation* automation = automation_.get();
        const ConfigTree& tree = tree_;
        publisher_->SetObservers(
            [automation](const std::string& encoded) { automation->PicturePublished(encoded); },
            [automation, &tree](const UploadOutcome& outcome) {
                const SettingsReader settings(tree);
                UploadEvent event;
                const std::string domain = settings.Text(SettingId::Domain);
                // Without an FTP server of its own the upload can only have gone to the added
                // destinations, so it is named after them.
                event.destination = domain.empty() ? "added destinations" : "ftp://" + domain;
                event.name = settings.Text(SettingId::ImageFileName);
                event.ok = outcome.result == UploadOutcome::Result::Ok;
                event.reason = outcome.reason;
                event.at = outcome.at;
                automation->UploadEnded(event);
            });
    }
    destinationEvents_ = std::make_unique<DestinationEvents>();
    automation_->Start();
}

// Runs with each tick of the status timer and turns what the destination queues report into upload
// events for the automation. It needs destinationEvents_, which StartAutomation makes along with
// automation_.
void Engine::ReportDestinationResults()
{
    if (!automation_ || !publisher_)
        return;
    for (DestinationEvents::Result& result :
         destinationEvents_->Follow(publisher_->Destinations().States(), std::time(nullptr))) {
        // The name is looked up when the result is reported. If the destination's settings cannot
        // be read, or its current name is empty, the general image file name is used.
        const std::optional<DestinationSettings> settings =
            DestinationSettings::Read(tree_, result.number);
        result.event.name = settings && !settings->currentName.empty()
                                ? settings->currentName
                                : SettingsReader(tree_).Text(SettingId::ImageFileName);
        automation_->UploadEnded(result.event);
    }
}

// A command for a part that was not started is ignored. The origin only serves the log entry of a
// refused switch.
void Engine::RunAutomationCommand(const AutomationCommand& command, const std::string& origin)
{
    using Kind = AutomationCommand::Kind;
    switch (command.kind) {
    case Kind::PublishNow:
        if (publisher_)
            publisher_->PublishNow();
        break;
    case Kind::EmailNow:
        if (email_)
            email_->SendNow();
        break;
    case Kind::Motion:
        if (flow_)
            flow_->Motion().Switch().SetEnabled(command.on);
        break;
    case Kind::Publishing: {
        // Only switching on is checked; switching off always goes through. A refusal changes no
        // setting and emits no signal.
        if (command.on && !AnyDestinationSet(tree_)) {
            log_->Post("MQTT", "Publishing not switched on: no FTP server or destination is set",
                       origin, kSeverityWarning);
            break;
        }
        // Stored before the signal, so a slot that reads the setting finds the new value.
        Settings(tree_).SetNumber(SettingId::Publishing, command.on ? 1 : 0);
        Q_EMIT PublishingSwitched();
        break;
    }
    }
}

void Engine::StartEmail()
{
    // The hooks must be complete before they are moved into the worker. Without a frame flow the
    // picture hook stays empty.
    EmailWorker::Hooks hooks;
    hooks.status = emailStatus_;
    if (flow_) {
        // A fresh frame for every e-mail: with the preview off or paused (a minimized window)
        // the composed picture may be minutes old.
        emailPicture_ = std::make_unique<FreshPicture>(*capture_, flow_->Pipeline());
        hooks.picture = emailPicture_->WorkerCall();
    }
    email_ = std::make_unique<EmailWorker>(tree_, *log_, std::move(hooks));
    email_->StartDefault();
}

void Engine::StartArchiver()
{
    Archiver::Hooks hooks;
    hooks.clock = clock_;
    // Like the publishing cycle: a fresh frame where a device is connected; without one what is
    // composed is no camera image, and nothing is archived.
    hooks.picture = [this] {
        return capture_->IsConnected() ? PictureNow() : QImage();
    };
    if (publisher_) {
        // Holds a reference into the publisher, so the archiver has to go first, as it does in
        // Close.
        hooks.publishVideo = [&destinations = publisher_->Destinations()](
                                 const std::string& name, const std::string& bytes) {
            destinations.SubmitTimelapse(name, bytes);
        };
    }
    archiver_ = std::make_unique<Archiver>(tree_, *log_, programFolder_, std::move(hooks));
    archiver_->Start();
}

void Engine::StopEmail()
{
    if (!email_)
        return;
    // A worker waiting for a grab on this thread is let go first.
    if (emailPicture_)
        emailPicture_->Cancel();
    email_->Stop(true, WorkerThread::kDefaultStopTimeoutMs);
    // A step still running (a host name lookup, say) uses the worker after Stop gave up on it:
    // the worker is left alive for it; the program is ending anyway.
    if (email_->Abandoned())
        static_cast<void>(email_.release());
}

// Call it on the engine's thread, where the grab composes the picture. Without a connected device
// the last composition is returned, and without a frame flow a null image; callers that need a
// camera image check the connection themselves, as the archiver's hook does.
QImage Engine::PictureNow()
{
    if (capture_->IsConnected())
        capture_->GrabFrame();  // composed on this thread before it returns
    return flow_ ? flow_->Pipeline().ComposedCopy() : QImage();
}

// Brings the server in line with the settings and may be called at any time. There are three
// outcomes: the server is stopped, only its tokens are replaced, or it is started anew.
void Engine::FollowLiveServer()
{
    if (!workersStarted_ || !flow_)
        return;
    const SettingsReader settings(tree_);
    if (!LiveServerWanted(settings)) {
        if (liveGrabTimer_)
            liveGrabTimer_->stop();
        if (live_)
            log_->Post("Live View", "Live view server stopped", "", kSeverityInformation);
        live_.reset();
        liveSettings_.clear();
        return;
    }
    const LiveServer::Options options = LiveServerOptions(settings, programFolder_);
    // Joins every option whose change needs a new server. The line breaks keep neighbours apart:
    // without them port 80 at 15 frames and port 801 at 5 would both read "8015".
    const std::string wanted = options.address + "\n" + std::to_string(options.port) + "\n" +
                               std::to_string(options.maxFps) + "\n" +
                               std::to_string(options.maxViewers) + "\n" +
                               std::to_string(options.jpegQuality) + "\n" +
                               options.certificateFile + "\n" + options.keyFile;
    std::vector<LiveTokens::Token> tokens = LiveTokens::Read(tree_);
    // Tokens are left out of the comparison, so adding or revoking one does not restart the
    // server.
    if (live_ && wanted == liveSettings_) {
        live_->SetTokens(std::move(tokens));
        return;
    }
    live_.reset();  // the port is free again before the new server binds it
    liveSettings_.clear();
    if (liveGrabTimer_)
        liveGrabTimer_->stop();
    LiveServer::Hooks hooks;
    // Refers to the pipeline inside flow_, so the server must be gone before flow_ is; Close drops
    // it first.
    hooks.picture = [&pipeline = flow_->Pipeline()] { return pipeline.ComposedCopy(); };
    hooks.statusJson = [&board = statusBoard_] { return board.LatestJson(); };
    // A call relayed to an engine that has gone is dropped.
    hooks.viewersChanged = [poster = liveRelay_->Poster(), this] {
        // Relayed to the engine's thread, because a QTimer may be started and stopped only on the
        // thread it belongs to.
        poster.Post([this] { FollowLiveViewers(); });
    };
    auto server = std::make_unique<LiveServer>(options, std::move(hooks));
    // Given before Start, so the first request already meets the right tokens.
    server->SetTokens(std::move(tokens));
    std::string problem;
    if (!server->Start(&problem)) {
        log_->Post("Live View", problem, "", kSeverityError);
        // live_ is still empty here, so the next call tries again even if the settings are the
        // same.
        return;
    }
    std::string urls;
    for (const std::string& url : server->Urls())
        urls += (urls.empty() ? "" : " ") + url;
    // Made once and kept across restarts of the server. Nothing starts it here: FollowLiveViewers
    // does so once someone is watching.
    if (!liveGrabTimer_) {
        liveGrabTimer_ = new QTimer(this);
        connect(liveGrabTimer_, &QTimer::timeout, this, [this] {
            // While capture is grabbing by itself, its frames reach the server through
            // FrameArrived and an extra grab would be wasted.
            if (capture_->IsConnected() && !capture_->IsGrabbing())
                capture_->GrabFrame();  // composed, and handed to the server, before it returns
        });
    }
    // Whole milliseconds: 15 frames a second give 1000 / 15 = 66. A limit of 0 counts as 1, which
    // avoids a division by zero and gives 1000.
    liveGrabTimer_->setInterval(static_cast<int>(1000 / std::max<std::uint32_t>(options.maxFps, 1)));
    log_->Post("Live View",
               "Live view server at " + urls +
                   (server->TokenRequired() ? " (every request needs an access token)" : ""),
               "", kSeverityInformation);
    live_ = std::move(server);
    liveSettings_ = wanted;
}

void Engine::FollowLiveViewers()
{
    if (!liveGrabTimer_)
        return;
    if (live_ && live_->Viewers() > 0) {
        // Starting a running timer begins its interval again, so viewers coming in quick
        // succession could keep putting off the next grab.
        if (!liveGrabTimer_->isActive())
            liveGrabTimer_->start();
    } else {
        liveGrabTimer_->stop();
    }
}

// A snapshot for the status board and the automation. Parts not started leave their fields at the
// defaults; without a publisher the list of targets stays empty.
EngineStatus Engine::Status() const
{
    const SettingsReader settings(tree_);
    EngineStatus status;
    status.version = build::kVersion;
    status.at = std::time(nullptr);
    status.cameraConnected = capture_->IsConnected();
    status.grabbing = capture_->IsGrabbing();
    status.framesPerSecond = frameRate_.Rate(TickCountMs());
    status.publishing = settings.Switch(SettingId::Publishing);
    status.motionEnabled = settings.Switch(SettingId::MotionEnabled);
    if (flow_) {
        const FrameSurface& composed = flow_->Pipeline().Composed();
        if (composed.IsValid()) {
            status.frameWidth = composed.Width();
            status.frameHeight = composed.Height();
        }
        MotionDetector& detector = flow_->Motion().Detector();
        status.motionBrightness = detector.BrightnessMeter();
        status.motionLevel = detector.MotionMeter();
    }
    if (!publisher_)
        return status;
    // The FTP target is listed as soon as a server is set, even before its first upload; its
    // result then keeps the default.
    if (!settings.Text(SettingId::Domain).empty()) {
        PublishTargetStatus ftp;
        ftp.kind = "ftp";
        if (const std::optional<UploadOutcome> last = publisher_->LastOutcome()) {
            ftp.lastAt = last->at;
            if (last->result == UploadOutcome::Result::Ok) {
                ftp.lastResult = PublishTargetStatus::Result::Ok;
            } else {
                ftp.lastResult = PublishTargetStatus::Result::Failed;
                ftp.lastFailure = last->reason;
            }
        }
        status.targets.push_back(std::move(ftp));
    }
    for (const DestinationQueues::QueueState& queue : publisher_->Destinations().States()) {
        PublishTargetStatus target;
        target.kind = queue.kind;
        target.number = queue.number;
        target.lastFailure = queue.status.lastFailure;
        // A recorded failure outweighs earlier successes: 12 sent with a failure text is Failed,
        // 12 sent without one is Ok. With nothing sent and no failure the result keeps its
        // default.
        if (!target.lastFailure.empty())
            target.lastResult = PublishTargetStatus::Result::Failed;
        else if (queue.status.sent > 0)
            target.lastResult = PublishTargetStatus::Result::Ok;
        target.waiting = queue.status.waiting;
        target.sent = queue.status.sent;
        target.dropped = queue.status.dropped;
        status.targets.push_back(std::move(target));
    }
    return status;
}

bool Engine::SaveAll()
{
    return saver_->SaveAll();
}

const std::string& Engine::LastSaveFailure() const
{
    return saver_->LastFailure();
}

// Must run before Close, since it uses the saver and the parts Close destroys. Returns whether the
// final save succeeded; the workers are stopped either way.
bool Engine::Shutdown()
{
    // The live chain goes into the settings once more and is emptied, so nothing runs it after
    // this; the picture stops being grabbed.
    saver_->SetPrepare({});
    if (flow_) {
        EffectChain& chain = flow_->Pipeline().LiveChain();
        Settings settings(tree_);
        // Stored first, emptied second. The saver's hook was removed above because the save
        // further down would otherwise write the emptied chain over this one.
        chain.SaveToSettings(settings);
        chain.ClearChain();
    }
    capture_->StopGrabbing();
    // A video in progress is cancelled; it hands the destinations nothing after this.
    if (archiver_)
        archiver_->Stop();
    if (saveTimer_)
        saveTimer_->stop();
    if (statusTimer_)
        statusTimer_->stop();
    // Keeps a late call of FollowLiveServer from starting the server again.
    workersStarted_ = false;
    if (liveGrabTimer_)
        liveGrabTimer_->stop();
    live_.reset();  // its viewers let go at once, whatever they do
    // Saved before the workers are stopped, so the settings are written before any wait for a slow
    // one.
    const bool saved = saver_->SaveAll();
    if (flow_) {
        // The motion callbacks hold plain pointers to the parts stopped next, so they are cleared
        // first.
        flow_->SetMotionActions({}, {});
        flow_->SetMotionObserver({});
    }
    // Says "offline" while the network is still there for it.
    if (automation_)
        automation_->Stop();
    if (publisher_)
        publisher_->Stop();
    StopEmail();
    capture_->StopGrabbing();
    return saved;
}

// May be called more than once; the destructor relies on that. Each part goes before those it was
// given references to.
void Engine::Close()
{
    if (closed_)
        return;
    closed_ = true;
    live_.reset();
    saver_.reset();
    if (flow_)
        flow_->SetMotionObserver({});
    archiver_.reset();
    publisher_.reset();
    // After the publisher, whose worker reports to it.
    automation_.reset();
    // The worker's stop must not wait for a grab waiting for us.
    if (emailPicture_)
        emailPicture_->Cancel();
    // Before emailPicture_, whose call the worker uses to get its pictures.
    email_.reset();
    emailPicture_.reset();
    // The frame flow was built on the capture controller, so it goes first. The log is closed last
    // because the other parts were given it to post to.
    flow_.reset();
    capture_.reset();
    log_->Close();
}

}  // namespace stillwave
