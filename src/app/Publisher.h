#pragma once

#include "capture/GrabRelay.h"
#include "publish/DestinationQueues.h"
#include "publish/UploadWorker.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace stillwave {

class CaptureController;
class ConfigTree;
class EventLog;
class FramePipeline;

// Runs the upload worker over the frame pipeline: each picture it publishes is a fresh frame
// asked of the capture session on this thread (composed before the worker copies it), then a
// whole copy of the composed picture. What the worker tells a user (status, upload sound, the
// dial-up window) goes to the hooks a window side gives before Start; without them the worker
// publishes just the same and reports only to the event log. Each cycle's camera picture also
// goes to the upload queue of every added destination the profile switches on. User-interface
// thread.
class Publisher : public QObject {
    Q_OBJECT
public:
    // Everything passed in must outlive this object.
    Publisher(const ConfigTree& tree, EventLog& log, CaptureController& capture,
              FramePipeline& pipeline, std::string programFolder);
    ~Publisher() override;  // Stop()

    // The worker's hooks other than its pictures; before Start. Their `freshPicture` is ignored.
    void SetUserHooks(UploadWorker::Hooks hooks);
    // Told of each cycle's encoded camera picture and of how each cycle ended, beside the user
    // hooks; before Start. Called on the worker thread.
    void SetObservers(std::function<void(const std::string& encoded)> picture,
                      std::function<void(const UploadOutcome&)> outcome);
    // Starts the added destinations' queues and the worker (made at the first start, with the
    // hooks given by then).
    void Start();
    // Ends the upload worker within its bound, also in the middle of an upload to a server that
    // stopped answering or while it waits for a fresh frame; then the destinations' queues, each
    // within its own.
    void Stop();
    // The profile was read again: the destinations' queues follow it (while running).
    void FollowDestinations();

    // One whole cycle now (the motion action).
    void PublishNow();
    // "Upload One Frame": a fresh connection, then one whole cycle now.
    void UploadOneFrame();

    // How the worker's last cycle ended; none before the first. Any thread.
    std::optional<UploadOutcome> LastOutcome() const;

    // Null until the first Start.
    UploadWorker* Worker() { return worker_.get(); }
    DestinationQueues& Destinations() { return destinations_; }

private:
    const ConfigTree& tree_;
    EventLog& log_;
    FramePipeline& pipeline_;
    std::atomic<bool> cameraConnected_{false};  // as the last grab for the worker found it
    std::atomic<bool> signalLost_{false};       // the same
    GrabRelay grab_;  // fresh frames for the worker, on this thread
    UploadWorker::Hooks hooks_;
    std::function<void(const std::string&)> pictureObserver_;
    std::function<void(const UploadOutcome&)> outcomeObserver_;
    DestinationQueues destinations_;  // outlives the worker, which hands it pictures
    bool running_ = false;
    mutable std::mutex outcomeMutex_;
    std::optional<UploadOutcome> lastOutcome_;
    std::unique_ptr<UploadWorker> worker_;
};

}  // namespace stillwave
