#include "imaging/TiffMemoryFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "imaging/ImageCodec.h"

namespace stillwave {
namespace {

// No single buffer libtiff allocates for us may exceed what the largest accepted picture takes
// in 32-bit pixels; a hostile header claiming a giant strip fails instead of exhausting memory.
constexpr tmsize_t kMaxSingleAllocation = kMaxImagePixels * 4;

}  // namespace

TiffMemoryFile::~TiffMemoryFile()
{
    if (tiff_)
        TIFFClose(tiff_);
}

bool TiffMemoryFile::OpenForReading(std::span<const std::uint8_t> data)
{
    input_ = data;
    return Open("r");
}

bool TiffMemoryFile::OpenForWriting(std::string& out)
{
    output_ = &out;
    output_->clear();
    return Open("w");
}

bool TiffMemoryFile::Open(const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, this);
    tiff_ = TIFFClientOpenExt("memory", mode, this, Read, Write, Seek, CloseFile, Size, Map,
                              Unmap, options);
    TIFFOpenOptionsFree(options);
    return tiff_ != nullptr;
}

std::string TiffMemoryFile::Error(const char* fallback) const
{
    return error_.empty() ? std::string(fallback) : error_;
}

bool TiffMemoryFile::Close()
{
    if (!tiff_)
        return false;
    const bool flushed = output_ == nullptr || TIFFFlush(tiff_) == 1;
    TIFFClose(tiff_);
    tiff_ = nullptr;
    return flushed && error_.empty();
}

int TiffMemoryFile::OnError(TIFF*, void* self, const char* module, const char* format,
                            va_list args)
{
    auto* file = static_cast<TiffMemoryFile*>(self);
    if (file->error_.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        file->error_ = (module && *module) ? std::string(module) + ": " + text : text;
    }
    return 1;  // handled: libtiff's global handlers would print to stderr
}

int TiffMemoryFile::OnWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

tmsize_t TiffMemoryFile::Read(thandle_t self, void* buffer, tmsize_t size)
{
    auto* file = static_cast<TiffMemoryFile*>(self);
    if (size < 0 || file->position_ >= file->input_.size())
        return 0;
    const std::uint64_t left = file->input_.size() - file->position_;
    const std::uint64_t count = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size));
    std::memcpy(buffer, file->input_.data() + file->position_, count);
    file->position_ += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t TiffMemoryFile::Write(thandle_t self, void* buffer, tmsize_t size)
{
    auto* file = static_cast<TiffMemoryFile*>(self);
    if (!file->output_ || size < 0)
        return -1;
    const std::uint64_t end = file->position_ + static_cast<std::uint64_t>(size);
    try {
        if (end > file->output_->size())
            file->output_->resize(end);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(file->output_->data() + file->position_, buffer, static_cast<std::size_t>(size));
    file->position_ = end;
    return size;
}

toff_t TiffMemoryFile::Seek(thandle_t self, toff_t offset, int whence)
{
    auto* file = static_cast<TiffMemoryFile*>(self);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position_;
    else if (whence == SEEK_END)
        base = Size(self);
    // A negative move arrives as a huge unsigned offset and wraps back. Reading past the end
    // yields nothing; a write past the end fills the gap with zeros.
    file->position_ = base + offset;
    return file->position_;
}

int TiffMemoryFile::CloseFile(thandle_t)
{
    return 0;
}

toff_t TiffMemoryFile::Size(thandle_t self)
{
    auto* file = static_cast<TiffMemoryFile*>(self);
    return file->output_ ? file->output_->size() : file->input_.size();
}

int TiffMemoryFile::Map(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffMemoryFile::Unmap(thandle_t, void*, toff_t) {}

}  // namespace stillwave
