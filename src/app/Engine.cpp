#include "app/Engine.h"

#include "BuildConfig.h"
#include "app/AppFolders.h"
#include "app/FrameFlow.h"
#include "app/ProfileFiles.h"
#include "app/Publisher.h"
#include "app/SettingsSaver.h"
#include "capture/CaptureController.h"
#include "capture/DeviceList.h"
#include "config/Settings.h"
#include "delivery/EmailWorker.h"
#include "log/EventLog.h"
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlayFile.h"

#include <QTimer>

#include <cstdio>
#include <vector>

namespace stillwave {

Engine::Engine(UserStore& store) : Engine(store, Options()) {}

Engine::Engine(UserStore& store, Options options)
    : programFolder_(options.programFolder.empty() ? AppFolders::ProgramFolder()
                                                   : std::move(options.programFolder)),
      saveCheckMs_(options.saveCheckMs),
      log_(std::make_unique<EventLog>(store))
{
    tree_.SetFileKey(build::kProfileKey);
    capture_ = options.devices
                   ? std::make_unique<CaptureController>(tree_, *log_, std::move(options.devices))
                   : std::make_unique<CaptureController>(tree_, *log_);
    saver_ = std::make_unique<SettingsSaver>(programFolder_, tree_, overlays_, *log_);
}

Engine::~Engine()
{
    Close();
}

void Engine::OpenFiles()
{
    const bool haveFolder = AppFolders::EnsureProgramFolder(programFolder_);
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

FrameFlow& Engine::StartFrameFlow(bool withoutWindow)
{
    flow_ = std::make_unique<FrameFlow>(tree_, *capture_, overlays_, log_.get());
    if (withoutWindow)
        flow_->ComposeWithoutWindow();
    publisher_ = std::make_unique<Publisher>(tree_, *log_, *capture_, flow_->Pipeline());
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

void Engine::ApplyCaptureSettings()
{
    const SettingsReader settings(tree_);
    if (!settings.Switch(SettingId::DriverActive) || !settings.Has(SettingId::DriverIndex))
        return;
    const int index = static_cast<int>(settings.Number(SettingId::DriverIndex));
    const int preview = settings.Switch(SettingId::Preview) ? 1 : 0;
    if (capture_->IsConnected() && capture_->Session().DriverIndex() != index)
        capture_->Disconnect();
    if (!capture_->IsConnected())
        capture_->Connect(index);
    if (capture_->IsConnected() && capture_->PreviewMode() != preview)
        capture_->SetPreviewMode(preview);
}

void Engine::ReloadFiles()
{
    const bool profile = ReloadProfile();
    const bool overlays = ReloadOverlays();
    if (profile) {
        if (flow_)
            flow_->Pipeline().LiveChain().LoadFromSettings(SettingsReader(tree_));
        ApplyCaptureSettings();
    }
    if ((profile || overlays) && flow_)
        flow_->Pipeline().Compose(true);
    if (profile && overlays)
        log_->Post("MainThread", "Settings read again", programFolder_, kSeverityInformation);
}

// Only the profile itself counts: its backup is what this program saved last, so a profile that
// cannot be used leaves the settings in force as they are.
bool Engine::ReloadProfile()
{
    ConfigTree loaded;
    loaded.SetFileKey(tree_.FileKey());
    const std::string path = ProfileFiles(programFolder_).ProfilePath();
    if (!loaded.Load(path, false, ConfigTree::Damage::Fail) || !ProfileFiles::IsUsable(loaded)) {
        log_->Post("MainThread", "Unable to read the profile; the settings in force are kept",
                   path, kSeverityWarning);
        return false;
    }
    tree_.Parse(loaded.Serialize());
    return true;
}

bool Engine::ReloadOverlays()
{
    const std::string path = DefaultOverlayFiles(programFolder_).CurrentPath();
    OverlaySet loaded;
    if (!loaded.LoadFile(path)) {
        log_->Post("MainThread", "Unable to read the overlay set; the overlays in force are kept",
                   path, kSeverityWarning);
        return false;
    }
    overlays_.Restore(loaded.Snapshot());
    return true;
}

void Engine::SetEmailStatus(std::function<void(const std::string&)> status)
{
    emailStatus_ = std::move(status);
}

void Engine::StartWorkers()
{
    saveTimer_ = new QTimer(this);
    connect(saveTimer_, &QTimer::timeout, this, [this] { saver_->SaveChanged(); });
    saveTimer_->start(saveCheckMs_);
    if (publisher_)
        publisher_->Start();
    StartEmail();
    if (flow_) {
        flow_->SetMotionActions([publisher = publisher_.get()] { publisher->PublishNow(); },
                                [email = email_.get()] { email->SendNow(); });
    }
}

void Engine::StartEmail()
{
    EmailWorker::Hooks hooks;
    hooks.status = emailStatus_;
    FramePipeline* pipeline = flow_ ? &flow_->Pipeline() : nullptr;
    hooks.picture = [pipeline] { return pipeline ? pipeline->ComposedCopy() : QImage(); };
    email_ = std::make_unique<EmailWorker>(tree_, *log_, std::move(hooks));
    email_->StartDefault();
}

void Engine::StopEmail()
{
    if (!email_)
        return;
    email_->Stop(true, WorkerThread::kDefaultStopTimeoutMs);
    // A step still running (a host name lookup, say) uses the worker after Stop gave up on it:
    // the worker is left alive for it; the program is ending anyway.
    if (email_->Abandoned())
        static_cast<void>(email_.release());
}

QImage Engine::FreshPicture()
{
    if (capture_->IsConnected())
        capture_->GrabFrame();  // composed on this thread before it returns
    return flow_ ? flow_->Pipeline().ComposedCopy() : QImage();
}

bool Engine::SaveAll()
{
    return saver_->SaveAll();
}

const std::string& Engine::LastSaveFailure() const
{
    return saver_->LastFailure();
}

bool Engine::Shutdown()
{
    // The live chain goes into the settings once more and is emptied, so nothing runs it after
    // this; the picture stops being grabbed.
    saver_->SetPrepare({});
    if (flow_) {
        EffectChain& chain = flow_->Pipeline().LiveChain();
        Settings settings(tree_);
        chain.SaveToSettings(settings);
        chain.ClearChain();
    }
    capture_->StopGrabbing();
    if (saveTimer_)
        saveTimer_->stop();
    const bool saved = saver_->SaveAll();
    if (flow_)
        flow_->SetMotionActions({}, {});
    if (publisher_)
        publisher_->Stop();
    StopEmail();
    capture_->StopGrabbing();
    return saved;
}

void Engine::Close()
{
    if (closed_)
        return;
    closed_ = true;
    saver_.reset();
    publisher_.reset();
    email_.reset();
    flow_.reset();
    capture_.reset();
    log_->Close();
}

}  // namespace stillwave
