#include "app/ui/PublishingCommands.h"

#include "app/Publisher.h"
#include "app/ui/MainWindow.h"
#include "compose/WaveSound.h"
#include "config/Settings.h"
#include "delivery/ui/ConnectingWindow.h"
#include "publish/DestinationQueues.h"
#include "publish/UploadWorker.h"

#include <QMessageBox>
#include <QMetaObject>

namespace stillwave {

PublishingCommands::PublishingCommands(MainWindow& window, ConfigTree& tree,
                                       Publisher& publisher, Notice notice)
    : window_(window),
      tree_(tree),
      notice_(std::move(notice)),
      publisher_(publisher),
      sound_(std::make_unique<WaveSound>(WaveSound::UploadChime()))
{
    if (!notice_) {
        notice_ = [this](const QString& text) {
            QMessageBox::information(&window_, QStringLiteral("Orvello Stillwave"), text);
        };
    }
    UploadWorker::Hooks hooks;
    // Queued to this object: a status still on its way when this object goes is dropped.
    hooks.status = [this](UploadStatus status) { HandOver(std::move(status), std::nullopt); };
    hooks.outcome = [this](UploadOutcome outcome) {
        HandOver(std::nullopt, std::nullopt, std::move(outcome));
    };
    hooks.playUploadSound = [this](const std::string& path) { HandOver(std::nullopt, path); };
    hooks.dialupWindow = std::make_shared<ConnectingWindow>(&window_);
    publisher_.SetUserHooks(std::move(hooks));
    publishing_ = SettingsReader(tree_).Switch(SettingId::Publishing);
    window_.ShowPublishing(publishing_);
    if (publishing_)
        window_.SetTrayImage(TrayImage::PublishingOn);
    connect(&window_, &MainWindow::PublishingToggleRequested, this, &PublishingCommands::Toggle);
    connect(&window_, &MainWindow::UploadOneFrameRequested, this,
            &PublishingCommands::UploadOneFrame);
}

// The worker reaches this object through its hooks: it is stopped before this object goes.
PublishingCommands::~PublishingCommands()
{
    Stop();
}

void PublishingCommands::Start()
{
    publisher_.Start();
}

void PublishingCommands::Stop()
{
    publisher_.Stop();
}

UploadWorker& PublishingCommands::Worker()
{
    return *publisher_.Worker();
}

void PublishingCommands::Toggle()
{
    publishing_ = !publishing_;
    Settings settings(tree_);
    if (publishing_ && !AnyDestinationSet(tree_)) {
        publishing_ = false;
        notice_(QStringLiteral("You have not provided FTP information."));
    }
    ShowTrayImage();
    settings.SetNumber(SettingId::Publishing, publishing_ ? 1 : 0);
    if (!publishing_)
        window_.SetStatusText(QStringLiteral("Idle"));
    window_.ShowPublishing(publishing_);
}

void PublishingCommands::FollowSetting()
{
    const bool on = SettingsReader(tree_).Switch(SettingId::Publishing);
    if (on == publishing_)
        return;
    publishing_ = on;
    ShowTrayImage();
    if (!on)
        window_.SetStatusText(QStringLiteral("Idle"));
    window_.ShowPublishing(on);
}

void PublishingCommands::UploadOneFrame()
{
    publisher_.UploadOneFrame();
}

void PublishingCommands::PublishNow()
{
    publisher_.PublishNow();
}

void PublishingCommands::HandOver(std::optional<UploadStatus> status,
                                  std::optional<std::string> sound,
                                  std::optional<UploadOutcome> outcome)
{
    {
        std::lock_guard lock(pendingMutex_);
        if (status)
            pendingStatus_.push_back(std::move(*status));
        if (sound)
            pendingSound_ = std::move(sound);
        if (outcome)
            pendingOutcome_ = std::move(outcome);
    }
    // Queued to this object: a call still on its way when this object goes is dropped.
    QMetaObject::invokeMethod(this, "DeliverPending", Qt::QueuedConnection);
}

void PublishingCommands::DeliverPending()
{
    std::deque<UploadStatus> statuses;
    std::optional<std::string> sound;
    std::optional<UploadOutcome> outcome;
    {
        std::lock_guard lock(pendingMutex_);
        statuses.swap(pendingStatus_);
        sound.swap(pendingSound_);
        outcome.swap(pendingOutcome_);
    }
    for (const UploadStatus& status : statuses)
        ShowStatus(status);
    if (outcome)
        ShowOutcome(*outcome);
    if (sound)
        sound_->Play(*sound);
}

void PublishingCommands::ShowOutcome(const UploadOutcome& outcome)
{
    window_.ShowUploadHealth(QString::fromStdString(UploadOutcomeText(outcome)));
    lastCycleFailed_ = outcome.result == UploadOutcome::Result::Failed;
    ShowTrayImage();
}

void PublishingCommands::ShowTrayImage()
{
    if (lastCycleFailed_)
        window_.SetTrayImage(TrayImage::UploadFailed);
    else
        window_.SetTrayImage(publishing_ ? TrayImage::PublishingOn : TrayImage::PublishingOff);
}

void PublishingCommands::ShowStatus(const UploadStatus& status)
{
    if (status.kind == UploadStatus::Kind::Countdown) {
        // A countdown still on its way when the switch went off would cover "Idle".
        if (!publishing_)
            return;
        window_.SetStatusText(QString::fromStdString(CountdownText(status.seconds)) +
                              WaitingText());
        return;
    }
    window_.SetStatusText((status.text.empty() ? QStringLiteral("...")
                                               : QString::fromStdString(status.text)) +
                          WaitingText());
}

// The added destinations' queues report failures in the event log; the pane keeps their backlog
// in sight.
QString PublishingCommands::WaitingText()
{
    const std::uint64_t waiting = publisher_.Destinations().Waiting();
    if (waiting == 0)
        return {};
    return QStringLiteral("; %1 %2 waiting for the added destinations")
        .arg(waiting)
        .arg(waiting == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"));
}

}  // namespace stillwave
