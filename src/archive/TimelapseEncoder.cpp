/*
 * Turns a series of JPEG or PNG pictures into an H.264 video in an MP4 file. Encode reads each
 * picture and has Run decode it into one reused frame; the first that decodes sets up the encoder
 * and the muxer. Frames that differ from the encoder's size or format are converted, and finished
 * packets pass through the muxer into OutputFile's callbacks, which write a temporary file. The
 * end has a fixed order: flush the encoder, write the trailer, sync and close the file, then
 * rename it. The muxer borrows OutputFile's I/O context, so the file has to outlive the run.
 */
#include "archive/TimelapseEncoder.h"

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace stillwave {
namespace {

std::string AvText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The libav free functions used by the first three deleters take the address of a pointer and set
// it to null, so each passes the address of its own parameter.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Full-range pixel formats the JPEG decoder gives, as their plain form and a range flag.
AVPixelFormat PlainFormat(AVPixelFormat format, int& fullRange)
{
    // Set for the four full-range cases; the default puts it back to 0 and returns the format
    // unchanged, as for an RGB picture from a PNG.
    fullRange = 1;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: fullRange = 0; return format;
    }
}

// Pictures are told apart by their first bytes, not by their names.
AVCodecID CodecOf(const std::string& bytes)
{
    // The size is tested before any byte is read, so short input ends as AV_CODEC_ID_NONE. The
    // casts matter where char is signed: 0xFF would read as -1 and never match.
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8)
        return AV_CODEC_ID_MJPEG;
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
        return AV_CODEC_ID_PNG;
    return AV_CODEC_ID_NONE;
}

// The video file under construction: our own descriptor (made new, never through a link)
// behind libavformat's I/O.
class OutputFile {
public:
    bool Create(const std::string& path, std::string& reason)
    {
        path_ = path;
        fd_ = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0666);
        // fd_ stays negative here, so the destructor does not unlink a file that was already there
        // under this name.
        if (fd_ < 0) {
            reason = SystemErrorText(errno);
            return false;
        }
        constexpr int kBufferBytes = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        io_ = avio_alloc_context(buffer, kBufferBytes, 1, this, nullptr, &OutputFile::WriteTo,
                                 &OutputFile::SeekTo);
        // The context takes over the buffer only when it is made; until then it is ours to free.
        if (io_ == nullptr) {
            av_free(buffer);
            reason = "Out of memory";
            return false;
        }
        return true;
    }
    ~OutputFile()
    {
        if (io_ != nullptr) {
            // Freed through the context, not through the pointer first allocated, because
            // libavformat may have replaced the buffer since.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        // Finish sets fd_ to -1 on success, so a descriptor still held here means an abandoned
        // video, and its file is removed.
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }
    AVIOContext* Io() { return io_; }
    // Flushed to disk and closed, kept from being removed.
    bool Finish(std::string& reason)
    {
        // avio_flush returns nothing, so a failed write shows only in failed_, which WriteTo sets.
        // The sync comes before the caller's rename, so that the final name does not appear ahead
        // of the data on disk.
        avio_flush(io_);
        if (failed_ != 0 || ::fsync(fd_) != 0 || ::close(fd_) != 0) {
            reason = SystemErrorText(failed_ != 0 ? failed_ : errno);
            return false;
        }
        fd_ = -1;
        return true;
    }

private:
    // libavformat's write callback. One write may take only part of the data: of 65536 bytes,
    // 40000 may go first and 25536 on the next turn. An interrupted call is repeated, and a write
    // of 0 bytes counts as EIO so the loop cannot spin for ever.
    static int WriteTo(void* opaque, std::uint8_t* data, int size)
    {
        auto* self = static_cast<OutputFile*>(opaque);
        int done = 0;
        while (done < size) {
            const ssize_t put = ::write(self->fd_, data + done, static_cast<std::size_t>(size - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                self->failed_ = put < 0 ? errno : EIO;
                return AVERROR(self->failed_);
            }
            done += static_cast<int>(put);
        }
        return size;
    }
    // libavformat's seek callback; the MP4 muxer goes back to fill in sizes it could not know
    // earlier. AVSEEK_SIZE asks for the file's size without moving, and AVSEEK_FORCE is a
    // libavformat flag that lseek does not know, so it is masked out.
    static std::int64_t SeekTo(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<OutputFile*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat info {};
            return ::fstat(self->fd_, &info) == 0 ? info.st_size : AVERROR(errno);
        }
        const off_t at = ::lseek(self->fd_, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    std::string path_;
    int fd_ = -1;
    // The errno of a failed write, 0 while none has failed; kept for Finish to report.
    int failed_ = 0;
    AVIOContext* io_ = nullptr;
};

// One run: the decoders, the scaler, the encoder and the muxer.
class Run {
public:
    Run(const TimelapseOptions& options) : options_(options) {}
    // Frees the muxer and its streams but not the I/O context, which belongs to OutputFile.
    ~Run()
    {
        if (muxer_ != nullptr)
            avformat_free_context(muxer_);
    }

    // Decodes `bytes` into frame_; false when it is no picture we can read.
    bool Decode(const std::string& bytes)
    {
        const AVCodecID id = CodecOf(bytes);
        if (id == AV_CODEC_ID_NONE)
            return false;
        // One decoder per format, opened at the first picture of that kind and kept for the rest
        // of the run.
        CodecPtr& decoder = id == AV_CODEC_ID_MJPEG ? jpeg_ : png_;
        if (!decoder) {
            const AVCodec* codec = avcodec_find_decoder(id);
            decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
            if (!decoder || avcodec_open2(decoder.get(), codec, nullptr) < 0) {
                // An unopened context must not stay behind, or the next picture of this format
                // would be sent to it.
                decoder.reset();
                return false;
            }
        }
        // The decoder reads a little past the end: the packet carries zeroed padding.
        input_.assign(bytes.begin(), bytes.end());
        input_.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet_->data = input_.data();
        // The size leaves out the padding, which is there for overreads and is not picture data.
        packet_->size = static_cast<int>(bytes.size());
        av_frame_unref(frame_.get());
        // JPEG and PNG pictures stand alone, so one packet gives its frame at once and the decoder
        // needs no flushing between pictures.
        return avcodec_send_packet(decoder.get(), packet_.get()) >= 0 &&
               avcodec_receive_frame(decoder.get(), frame_.get()) >= 0 && frame_->width > 0 &&
               frame_->height > 0;
    }

    // encoder_ is set partway through Start, so this can hold after a failed Start too; Encode
    // returns on that failure and never asks again.
    bool Started() const { return encoder_ != nullptr; }

    // Sets up the encoder and the file at the first picture's size.
    bool Start(AVIOContext* io, std::string& reason)
    {
        int width = options_.width > 0 ? options_.width : frame_->width;
        int height = options_.height > 0 ? options_.height : frame_->height;
        // 4:2:0 takes even sizes only.
        width = std::max(2, width & ~1);
        // Clearing the lowest bit rounds down: 1081 becomes 1080. A height of 1 becomes 0 and is
        // raised to 2.
        height = std::max(2, height & ~1);
        // libx264 is preferred; without it, whichever H.264 encoder libavcodec finds is used.
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr)
            codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (codec == nullptr) {
            reason = "No H.264 encoder is installed";
            return false;
        }
        if (avformat_alloc_output_context2(&muxer_, nullptr, "mp4", nullptr) < 0 || !muxer_) {
            reason = "The MP4 writer is not available";
            return false;
        }
        // The muxer writes through our context, and the flag tells libavformat that it is not its
        // own to close.
        muxer_->pb = io;
        muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
        encoder_.reset(avcodec_alloc_context3(codec));
        AVCodecContext& c = *encoder_;
        c.width = width;
        c.height = height;
        // Pictures as the JPEG decoder gives them go straight in, full range; any other is
        // converted.
        int fullRange = 0;
        const AVPixelFormat plain = PlainFormat(static_cast<AVPixelFormat>(frame_->format),
                                                fullRange);
        // Both the full-range and the limited form of 4:2:0 keep their format. A YUVJ422P picture
        // has the plain form YUV422P, so the encoder gets limited-range YUV420P and AddFrame
        // converts.
        c.pix_fmt = plain == AV_PIX_FMT_YUV420P ? static_cast<AVPixelFormat>(frame_->format)
                                                : AV_PIX_FMT_YUV420P;
        c.color_range = c.pix_fmt == AV_PIX_FMT_YUVJ420P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        // One tick is one frame: at 30 frames per second, frame 30 falls at second 1. Encode has
        // already refused rates below 1, so neither fraction has a zero below the line.
        c.time_base = AVRational{1, options_.framesPerSecond};
        c.framerate = AVRational{options_.framesPerSecond, 1};
        c.thread_count = 0;  // as many as the cores the process may use
        // MP4 keeps the H.264 parameter sets in its header instead of in the packets. The flag has
        // to be set before the encoder is opened.
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER)
            c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int error = avcodec_open2(&c, codec, nullptr);
        stream_ = error >= 0 ? avformat_new_stream(muxer_, nullptr) : nullptr;
        if (stream_ == nullptr) {
            reason = "The encoder cannot be opened: " + AvText(error);
            return false;
        }
        // Copied only after avcodec_open2, which fills in the extra data the MP4 header needs.
        avcodec_parameters_from_context(stream_->codecpar, &c);
        // Only a wish: avformat_write_header may choose a finer time base, so Drain converts to
        // whatever the stream ends up with.
        stream_->time_base = c.time_base;
        error = avformat_write_header(muxer_, nullptr);
        if (error < 0) {
            reason = "The video cannot be written: " + AvText(error);
            return false;
        }
        // One buffer at the encoder's size and format, reused for each picture that has to be
        // converted.
        scaled_->format = c.pix_fmt;
        scaled_->width = width;
        scaled_->height = height;
        if (av_frame_get_buffer(scaled_.get(), 0) < 0) {
            reason = "Out of memory";
            return false;
        }
        return true;
    }

    // Encodes the decoded picture as the next frame.
    bool AddFrame(std::string& reason)
    {
        AVFrame* picture = frame_.get();
        // A later picture of another size is stretched to the video's size; its proportions are
        // not kept.
        if (frame_->format != encoder_->pix_fmt || frame_->width != encoder_->width ||
            frame_->height != encoder_->height) {
            if (!Scale(reason))
                return false;
            picture = scaled_.get();
        }
        // Counts encoded frames, not pictures read, so a skipped picture leaves no gap: if the
        // second of three is skipped, the others get 0 and 1.
        picture->pts = frames_++;
        // The decoder marks every picture a key frame, which the encoder would obey.
        picture->pict_type = AV_PICTURE_TYPE_NONE;
        const int error = avcodec_send_frame(encoder_.get(), picture);
        if (error < 0) {
            reason = "The encoder refused a picture: " + AvText(error);
            return false;
        }
        // Taking out all waiting packets after each frame leaves the encoder ready to accept the
        // next one.
        return Drain(reason);
    }

    bool Finish(std::string& reason)
    {
        // A null frame tells the encoder that no more will come; Drain then collects the frames it
        // was still holding back. No frame may be added after this.
        const int error = avcodec_send_frame(encoder_.get(), nullptr);
        if (error < 0 || !Drain(reason)) {
            // Drain gives its own reason; it is still empty only when the flush itself was
            // refused.
            if (reason.empty())
                reason = AvText(error);
            return false;
        }
        // The trailer holds the MP4 index, so it has to follow the last packet.
        const int written = av_write_trailer(muxer_);
        if (written < 0) {
            reason = "The video cannot be finished: " + AvText(written);
            return false;
        }
        return true;
    }

    std::size_t Frames() const { return static_cast<std::size_t>(frames_); }

private:
    bool Scale(std::string& reason)
    {
        int fullRange = 0;
        const AVPixelFormat source =
            PlainFormat(static_cast<AVPixelFormat>(frame_->format), fullRange);
        // sws_getCachedContext hands back the old context when sizes and formats are unchanged,
        // and otherwise frees it and makes another. Ownership is released first so that scaler_
        // does not free it a second time.
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height,
                                           source, encoder_->width, encoder_->height,
                                           AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                           nullptr));
        if (!scaler_) {
            reason = "A picture cannot be scaled";
            return false;
        }
        const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
        // The plain formats say nothing about range, so it is given here for source and target.
        // Brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for contrast and saturation leave
        // the picture's tones alone.
        sws_setColorspaceDetails(scaler_.get(), table, fullRange, table,
                                 encoder_->pix_fmt == AV_PIX_FMT_YUVJ420P ? 1 : 0, 0, 1 << 16,
                                 1 << 16);
        // The encoder may still hold the last frame it was given.
        if (av_frame_make_writable(scaled_.get()) < 0) {
            reason = "Out of memory";
            return false;
        }
        sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height,
                  scaled_->data, scaled_->linesize);
        return true;
    }

    // Moves every packet the encoder has ready into the muxer. EAGAIN means it wants more frames
    // and AVERROR_EOF that the flush is complete; both are normal ends.
    bool Drain(std::string& reason)
    {
        for (;;) {
            const int got = avcodec_receive_packet(encoder_.get(), encoded_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0) {
                reason = "The encoder failed: " + AvText(got);
                return false;
            }
            // Every frame shows for one frame time, the last one too.
            encoded_->duration = 1;
            // From encoder ticks to stream ticks: with 1/30 and a stream at 1/15360, frame 3 gets
            // 1536 and a duration of 1 becomes 512.
            av_packet_rescale_ts(encoded_.get(), encoder_->time_base, stream_->time_base);
            encoded_->stream_index = stream_->index;
            // The muxer takes over the packet's data and leaves encoded_ blank, ready for the next
            // turn.
            const int written = av_interleaved_write_frame(muxer_, encoded_.get());
            if (written < 0) {
                reason = "The video cannot be written: " + AvText(written);
                return false;
            }
        }
    }

    const TimelapseOptions& options_;
    CodecPtr jpeg_, png_, encoder_;
    std::unique_ptr<SwsContext, SwsFree> scaler_;
    FramePtr frame_{av_frame_alloc()};
    FramePtr scaled_{av_frame_alloc()};
    PacketPtr packet_{av_packet_alloc()};
    PacketPtr encoded_{av_packet_alloc()};
    // packet_ points into this buffer without owning it.
    std::vector<std::uint8_t> input_;
    // Owns stream_ as well.
    AVFormatContext* muxer_ = nullptr;
    AVStream* stream_ = nullptr;
    std::int64_t frames_ = 0;
};

}  // namespace

// The options are copied, but `cancel` is held by reference and must outlive this object.
TimelapseEncoder::TimelapseEncoder(TimelapseOptions options, const std::atomic<bool>& cancel)
    : options_(options), cancel_(cancel)
{
}

TimelapseEncoder::Result TimelapseEncoder::Encode(std::size_t count, const ReadPicture& read,
                                                  const std::string& outPath,
                                                  const Progress& progress)
{
    // The libraries' own remarks would go to standard error line by line. Only ever quieter:
    // the network cameras silence them altogether, since they name addresses with credentials.
    if (av_log_get_level() > AV_LOG_ERROR)
        av_log_set_level(AV_LOG_ERROR);
    Result result;
    if (options_.framesPerSecond < 1) {
        result.reason = "The frame rate must be at least 1";
        return result;
    }
    // What a run that was killed left beside the video goes first.
    const std::size_t slash = outPath.rfind('/');
    // The folder part of the path: "day.mp4" gives ".", "/day.mp4" gives "/", and
    // "/videos/day.mp4" gives "/videos".
    AtomicFile::RemoveStaleTemporaries(slash == std::string::npos ? "."
                                       : slash == 0              ? "/"
                                                                 : outPath.substr(0, slash));
    const std::string temporary = AtomicFile::TemporaryPathFor(outPath);
    // Declared before `run` so that it is destroyed after it: the muxer still points at the file's
    // I/O context. Each return before file.Finish succeeds removes the temporary through this
    // object.
    OutputFile file;
    Run run(options_);
    if (!file.Create(temporary, result.reason))
        return result;
    for (std::size_t i = 0; i < count; ++i) {
        // Looked at between pictures, so a picture already begun is completed first.
        if (cancel_.load()) {
            result.cancelled = true;
            result.reason = "Cancelled";
            return result;
        }
        const std::optional<std::string> bytes = read(i);
        if (!bytes || !run.Decode(*bytes)) {
            ++result.skipped;
        } else if ((!run.Started() && !run.Start(file.Io(), result.reason)) ||
                   !run.AddFrame(result.reason)) {
            return result;
        }
        if (progress)
            progress(i + 1, count);
    }
    // Reached with no encoder when `count` is 0 or every picture was skipped.
    if (!run.Started()) {
        result.reason = "There are no pictures to make a video of";
        return result;
    }
    if (!run.Finish(result.reason) || !file.Finish(result.reason))
        return result;
    // The rename replaces an older video in one step. `file` no longer removes the temporary by
    // now, so a failure has to do it here, after errno has been turned into text.
    if (std::rename(temporary.c_str(), outPath.c_str()) != 0) {
        result.reason = SystemErrorText(errno);
        ::unlink(temporary.c_str());
        return result;
    }
    result.done = true;
    result.frames = run.Frames();
    return result;
}

}  // namespace stillwave
