#pragma once

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace stillwave {

// One connection to a camera's stream through libavformat and libavcodec: an RTSP session, an
// HTTP MJPEG stream or one HTTP snapshot. Every blocking call ends by its deadline, or at once
// when `stop` turns true, with a reason. Used on one thread.
class NetworkStream {
public:
    enum class Outcome { Frame, End, Failed };

    explicit NetworkStream(const std::atomic<bool>& stop);
    ~NetworkStream();
    NetworkStream(const NetworkStream&) = delete;
    NetworkStream& operator=(const NetworkStream&) = delete;

    // `url` may carry credentials; `rtspTransport` is "tcp" or "udp".
    bool Open(const std::string& url, const std::string& rtspTransport, int timeoutMs);
    // The next picture, as RGB32 at `size` (the stream's own when empty), into `out`, whose
    // buffer is reused when it has that size and is not shared.
    Outcome ReadFrame(QImage& out, QSize size, int timeoutMs);
    // A single picture behind an HTTP address rather than a stream: it ends after one frame.
    bool IsSnapshot() const { return snapshot_; }
    QSize StreamSize() const;
    const std::string& Error() const { return error_; }

private:
    using Clock = std::chrono::steady_clock;

    static int Interrupted(void* opaque);
    bool Fail(int code, const char* what);
    bool Convert(QImage& out, QSize size);
    void Release();

    const std::atomic<bool>& stop_;
    Clock::time_point deadline_{};
    int timeoutMs_ = 0;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int streamIndex_ = -1;
    bool snapshot_ = false;
    std::string error_;
};

}  // namespace stillwave
