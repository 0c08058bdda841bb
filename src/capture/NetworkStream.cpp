#include "capture/NetworkStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <mutex>

namespace stillwave {
namespace {

// libav's own messages go to standard error and name the addresses they concern, credentials
// and all; what a user needs is in the reasons we give.
void QuietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        avformat_network_init();
    });
}

// Bilinear is the fast path that still looks right when a chosen size scales the picture; at
// the stream's own size swscale converts the colours alone whatever the flag says.
constexpr int kScaleFlags = SWS_FAST_BILINEAR;

bool IsImageDemuxer(const char* name)
{
    const std::size_t length = std::strlen(name);
    return std::strcmp(name, "image2") == 0 ||
           (length > 5 && std::strcmp(name + length - 5, "_pipe") == 0);
}

}  // namespace

NetworkStream::NetworkStream(const std::atomic<bool>& stop) : stop_(stop)
{
    QuietLibraries();
}

NetworkStream::~NetworkStream()
{
    Release();
}

void NetworkStream::Release()
{
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    streamIndex_ = -1;
}

int NetworkStream::Interrupted(void* opaque)
{
    const auto* self = static_cast<const NetworkStream*>(opaque);
    return self->stop_.load() || Clock::now() > self->deadline_ ? 1 : 0;
}

bool NetworkStream::Fail(int code, const char* what)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (stop_)
        error_ = "stopped";
    else if (Clock::now() > deadline_)
        error_ = "no answer within " + std::to_string((timeoutMs_ + 999) / 1000) + " s";
    else if (code != 0 && av_strerror(code, text, sizeof text) == 0)
        error_ = text;
    else
        error_ = what;
    return false;
}

bool NetworkStream::Open(const std::string& url, const std::string& rtspTransport, int timeoutMs)
{
    Release();
    error_.clear();
    timeoutMs_ = timeoutMs;
    deadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    format_ = avformat_alloc_context();
    if (!format_)
        return Fail(AVERROR(ENOMEM), "out of memory");
    format_->interrupt_callback = AVIOInterruptCB{&NetworkStream::Interrupted, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", rtspTransport.c_str(), 0);
    // A camera that says nothing about its stream still gets a picture quickly.
    av_dict_set(&options, "analyzeduration", "500000", 0);
    av_dict_set(&options, "tls_verify", "1", 0);
    const int opened = avformat_open_input(&format_, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        format_ = nullptr;  // freed by the failed open
        return Fail(opened, "cannot open the address");
    }
    const int found = avformat_find_stream_info(format_, nullptr);
    // Cut short by the deadline it may still say yes, over a connection left half read.
    if (found < 0 || Interrupted(this))
        return Fail(found, "no stream information");
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0)
        return Fail(0, "no video in the stream");
    const AVCodecParameters* parameters = format_->streams[streamIndex_]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return Fail(0, "no decoder for the camera's video");
    codec_ = avcodec_alloc_context3(decoder);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec_ || !packet_ || !frame_)
        return Fail(AVERROR(ENOMEM), "out of memory");
    int result = avcodec_parameters_to_context(codec_, parameters);
    if (result >= 0)
        result = avcodec_open2(codec_, decoder, nullptr);
    if (result < 0)
        return Fail(result, "cannot decode the camera's video");
    snapshot_ = format_->iformat && IsImageDemuxer(format_->iformat->name);
    return true;
}

QSize NetworkStream::StreamSize() const
{
    if (!codec_)
        return {};
    return QSize(codec_->width, codec_->height);
}

NetworkStream::Outcome NetworkStream::ReadFrame(QImage& out, QSize size, int timeoutMs)
{
    if (!format_ || !codec_)
        return Fail(0, "not open"), Outcome::Failed;
    timeoutMs_ = timeoutMs;
    deadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            const bool converted = Convert(out, size);
            av_frame_unref(frame_);
            if (converted)
                return Outcome::Frame;
            Fail(0, "the camera sent a picture that cannot be used");
            return Outcome::Failed;
        }
        if (received == AVERROR_EOF)
            return Outcome::End;
        if (received != AVERROR(EAGAIN)) {
            Fail(received, "cannot decode the camera's video");
            return Outcome::Failed;
        }
        const int read = av_read_frame(format_, packet_);
        if (read == AVERROR_EOF) {
            avcodec_send_packet(codec_, nullptr);  // drains what the decoder still holds
            continue;
        }
        if (read < 0) {
            Fail(read, "cannot read from the camera");
            return Outcome::Failed;
        }
        if (packet_->stream_index == streamIndex_) {
            const int sent = avcodec_send_packet(codec_, packet_);
            // A damaged packet (lost over UDP) costs one picture, not the connection.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                Fail(sent, "cannot decode the camera's video");
                return Outcome::Failed;
            }
        }
        av_packet_unref(packet_);
    }
}

bool NetworkStream::Convert(QImage& out, QSize size)
{
    const int width = frame_->width;
    const int height = frame_->height;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    if (size.isEmpty())
        size = QSize(width, height);
    scaler_ = sws_getCachedContext(scaler_, width, height,
                                   static_cast<AVPixelFormat>(frame_->format), size.width(),
                                   size.height(), AV_PIX_FMT_BGRA, kScaleFlags, nullptr,
                                   nullptr, nullptr);
    if (!scaler_)
        return false;
    // RGB32 is B, G, R, X in memory on the little-endian machines this runs on.
    if (out.size() != size || out.format() != QImage::Format_RGB32)
        out = QImage(size, QImage::Format_RGB32);
    if (out.isNull())
        return false;
    std::uint8_t* planes[4] = {out.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
    return sws_scale(scaler_, frame_->data, frame_->linesize, 0, height, planes, strides) ==
           size.height();
}

}  // namespace stillwave
