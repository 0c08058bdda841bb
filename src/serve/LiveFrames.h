#pragma once

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace stillwave {

// One composed picture as JPEG, shared read-only by every response that sends it.
struct LiveFrame {
    std::string jpeg;
    std::uint64_t sequence = 0;  // from 1, one more for each picture encoded
    std::time_t taken = 0;       // when it was encoded
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string etag;            // quoted, unique to this picture for this run of the server
};

// Encodes the composed picture for the live view: once per picture, whatever the number of
// viewers, and for the stream at most `maxFps` times a second. The encoder thread works only
// while a stream has viewers and the picture has changed since its last encode; a snapshot
// between those encodes the current picture at once when it changed. The frame pipeline only
// calls PictureChanged, which never waits on an encode, so nothing here slows it.
class LiveFrames {
public:
    // A whole copy of the composed picture (null when there is none). Called on the encoder
    // thread and on the server's connection threads.
    using PictureSource = std::function<QImage()>;

    LiveFrames(PictureSource source, int jpegQuality, std::uint32_t maxFps);
    ~LiveFrames();  // Stop()
    LiveFrames(const LiveFrames&) = delete;
    LiveFrames& operator=(const LiveFrames&) = delete;

    void Start();
    // Ends the encoder thread and lets every waiting viewer go.
    void Stop();

    // A new picture was composed. Any thread; returns at once.
    void PictureChanged();

    // The newest picture, encoded now if it changed since; null when there is none.
    std::shared_ptr<const LiveFrame> Current();
    // The newest picture encoded, without encoding; null when there is none.
    std::shared_ptr<const LiveFrame> Newest() const;
    // A picture newer than `afterSequence`, waiting for one at most `waitMs`; on a time-out
    // the newest there is (maybe the same). Null once stopping.
    std::shared_ptr<const LiveFrame> WaitNewer(std::uint64_t afterSequence, std::uint32_t waitMs);

    // A stream viewer came or went: the encoder runs while there is one.
    void ViewerCame();
    void ViewerLeft();

    std::uint64_t EncodeCount() const;
    std::uint32_t MaxFps() const { return maxFps_; }

private:
    void Run();
    // Encodes the current picture unless it is unchanged; the newest frame either way.
    std::shared_ptr<const LiveFrame> EncodeIfChanged();

    const PictureSource source_;
    const int quality_;
    const std::uint32_t maxFps_;
    const std::string etagPrefix_;  // tells this run's pictures from an earlier run's

    std::mutex encodeMutex_;  // one encode at a time; held without mutex_
    mutable std::mutex mutex_;
    std::condition_variable changedOrStopping_;  // the encoder waits on it
    std::condition_variable newFrame_;           // viewers wait on it
    std::uint64_t changes_ = 0;      // PictureChanged calls so far
    std::uint64_t encodedChange_ = 0;  // the value of changes_ the newest frame was made at
    bool encodedOnce_ = false;
    std::shared_ptr<const LiveFrame> newest_;
    std::uint64_t encodes_ = 0;
    int viewers_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace stillwave
