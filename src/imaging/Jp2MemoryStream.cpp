#include "imaging/Jp2MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace stillwave {
namespace {

constexpr OPJ_SIZE_T kChunkSize = 64 * 1024;

}  // namespace

Jp2MemoryStream::Jp2MemoryStream(std::span<const std::uint8_t> input) : input_(input)
{
    stream_ = opj_stream_create(kChunkSize, OPJ_TRUE);
    if (!stream_)
        return;
    opj_stream_set_user_data(stream_, this, nullptr);
    opj_stream_set_user_data_length(stream_, input.size());
    opj_stream_set_read_function(stream_, Read);
    opj_stream_set_skip_function(stream_, Skip);
    opj_stream_set_seek_function(stream_, Seek);
}

Jp2MemoryStream::Jp2MemoryStream(std::string& output) : output_(&output)
{
    output.clear();
    stream_ = opj_stream_create(kChunkSize, OPJ_FALSE);
    if (!stream_)
        return;
    opj_stream_set_user_data(stream_, this, nullptr);
    opj_stream_set_write_function(stream_, Write);
    opj_stream_set_skip_function(stream_, Skip);
    opj_stream_set_seek_function(stream_, Seek);
}

Jp2MemoryStream::~Jp2MemoryStream()
{
    if (stream_)
        opj_stream_destroy(stream_);
}

std::uint64_t Jp2MemoryStream::Length() const
{
    return output_ ? output_->size() : input_.size();
}

OPJ_SIZE_T Jp2MemoryStream::Read(void* buffer, OPJ_SIZE_T size, void* self)
{
    auto* stream = static_cast<Jp2MemoryStream*>(self);
    if (stream->position_ >= stream->input_.size())
        return static_cast<OPJ_SIZE_T>(-1);  // OpenJPEG's end of stream
    const std::uint64_t left = stream->input_.size() - stream->position_;
    const std::uint64_t count = std::min<std::uint64_t>(size, left);
    std::memcpy(buffer, stream->input_.data() + stream->position_, count);
    stream->position_ += count;
    return count;
}

OPJ_SIZE_T Jp2MemoryStream::Write(void* buffer, OPJ_SIZE_T size, void* self)
{
    auto* stream = static_cast<Jp2MemoryStream*>(self);
    const std::uint64_t end = stream->position_ + size;
    try {
        if (end > stream->output_->size())
            stream->output_->resize(end);
    } catch (const std::bad_alloc&) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    std::memcpy(stream->output_->data() + stream->position_, buffer, size);
    stream->position_ = end;
    return size;
}

// Reading stops at the end of the data (-1 once nothing is left, as OpenJPEG expects); a writer
// may skip ahead and fill the gap later.
OPJ_OFF_T Jp2MemoryStream::Skip(OPJ_OFF_T count, void* self)
{
    auto* stream = static_cast<Jp2MemoryStream*>(self);
    if (count < 0) {
        if (static_cast<std::uint64_t>(-count) > stream->position_)
            return -1;
    } else if (!stream->output_) {
        const std::uint64_t length = stream->Length();
        const std::uint64_t left = length - std::min(stream->position_, length);
        if (left == 0)
            return -1;
        count = static_cast<OPJ_OFF_T>(std::min<std::uint64_t>(count, left));
    }
    stream->position_ += count;
    return count;
}

OPJ_BOOL Jp2MemoryStream::Seek(OPJ_OFF_T position, void* self)
{
    auto* stream = static_cast<Jp2MemoryStream*>(self);
    if (position < 0
        || (!stream->output_ && static_cast<std::uint64_t>(position) > stream->Length()))
        return OPJ_FALSE;
    stream->position_ = static_cast<std::uint64_t>(position);
    return OPJ_TRUE;
}

}  // namespace stillwave
