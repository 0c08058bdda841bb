#include "serve/LiveFrames.h"

#include "imaging/ImageCodec.h"
#include "serve/LiveTokens.h"

#include <chrono>

namespace stillwave {

LiveFrames::LiveFrames(PictureSource source, int jpegQuality, std::uint32_t maxFps)
    : source_(std::move(source)),
      quality_(jpegQuality < 1 ? 1 : jpegQuality > 100 ? 100 : jpegQuality),
      maxFps_(maxFps < 1 ? 1 : maxFps),
      etagPrefix_(LiveTokens::RandomHex(4).value_or("0"))
{
}

LiveFrames::~LiveFrames()
{
    Stop();
}

void LiveFrames::Start()
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || stopping_)
        return;
    thread_ = std::thread([this] { Run(); });
}

void LiveFrames::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changedOrStopping_.notify_all();
    newFrame_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void LiveFrames::PictureChanged()
{
    {
        std::lock_guard lock(mutex_);
        ++changes_;
    }
    changedOrStopping_.notify_one();
}

void LiveFrames::ViewerCame()
{
    {
        std::lock_guard lock(mutex_);
        ++viewers_;
    }
    changedOrStopping_.notify_one();
}

void LiveFrames::ViewerLeft()
{
    std::lock_guard lock(mutex_);
    --viewers_;
}

std::uint64_t LiveFrames::EncodeCount() const
{
    std::lock_guard lock(mutex_);
    return encodes_;
}

std::shared_ptr<const LiveFrame> LiveFrames::Current()
{
    return EncodeIfChanged();
}

std::shared_ptr<const LiveFrame> LiveFrames::Newest() const
{
    std::lock_guard lock(mutex_);
    return newest_;
}

std::shared_ptr<const LiveFrame> LiveFrames::EncodeIfChanged()
{
    // Requests that meet here wait for the one encode and share its result.
    std::lock_guard encoding(encodeMutex_);
    std::uint64_t change = 0;
    {
        std::lock_guard lock(mutex_);
        if (encodedOnce_ && encodedChange_ == changes_)
            return newest_;
        change = changes_;
    }
    const QImage picture = source_ ? source_() : QImage();
    auto frame = std::make_shared<LiveFrame>();
    std::string error;
    if (picture.isNull() ||
        !JpegCodec().Encode(picture, {static_cast<std::uint8_t>(quality_)}, frame->jpeg, error)) {
        std::lock_guard lock(mutex_);
        encodedOnce_ = true;
        encodedChange_ = change;
        return newest_;
    }
    frame->taken = std::time(nullptr);
    frame->width = picture.width();
    frame->height = picture.height();
    std::lock_guard lock(mutex_);
    frame->sequence = newest_ ? newest_->sequence + 1 : 1;
    frame->etag = "\"" + etagPrefix_ + "-" + std::to_string(frame->sequence) + "\"";
    newest_ = std::move(frame);
    encodedOnce_ = true;
    encodedChange_ = change;
    ++encodes_;
    newFrame_.notify_all();
    return newest_;
}

std::shared_ptr<const LiveFrame> LiveFrames::WaitNewer(std::uint64_t afterSequence,
                                                       std::uint32_t waitMs)
{
    std::unique_lock lock(mutex_);
    newFrame_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
        return stopping_ || (newest_ && newest_->sequence > afterSequence);
    });
    if (stopping_)
        return nullptr;
    return newest_;
}

void LiveFrames::Run()
{
    using Clock = std::chrono::steady_clock;
    const auto spacing = std::chrono::microseconds(1000000 / maxFps_);
    Clock::time_point lastEncode = Clock::now() - spacing;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changedOrStopping_.wait(lock, [&] {
            return stopping_ || (viewers_ > 0 && (!encodedOnce_ || encodedChange_ != changes_));
        });
        if (stopping_)
            break;
        // The frame rate bound: a picture that changes sooner waits, and the newest of what
        // came meanwhile is the one encoded.
        const Clock::time_point due = lastEncode + spacing;
        if (Clock::now() < due) {
            changedOrStopping_.wait_until(lock, due, [&] { return stopping_; });
            continue;
        }
        lastEncode = Clock::now();
        lock.unlock();
        EncodeIfChanged();
        lock.lock();
    }
}

}  // namespace stillwave
