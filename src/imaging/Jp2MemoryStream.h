#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <openjpeg.h>

namespace stillwave {

// OpenJPEG streams over memory: one reads a whole file held by the caller, the other writes
// into the caller's string (the JP2 writer seeks back to fill in box lengths). The stream is
// destroyed with the object; the bytes it points at must outlive it.
class Jp2MemoryStream {
public:
    explicit Jp2MemoryStream(std::span<const std::uint8_t> input);
    explicit Jp2MemoryStream(std::string& output);
    ~Jp2MemoryStream();
    Jp2MemoryStream(const Jp2MemoryStream&) = delete;
    Jp2MemoryStream& operator=(const Jp2MemoryStream&) = delete;

    // Null when OpenJPEG could not create the stream.
    opj_stream_t* Stream() const { return stream_; }

private:
    static OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T size, void* self);
    static OPJ_SIZE_T Write(void* buffer, OPJ_SIZE_T size, void* self);
    static OPJ_OFF_T Skip(OPJ_OFF_T count, void* self);
    static OPJ_BOOL Seek(OPJ_OFF_T position, void* self);
    std::uint64_t Length() const;

    std::span<const std::uint8_t> input_;
    std::string* output_ = nullptr;
    std::uint64_t position_ = 0;
    opj_stream_t* stream_ = nullptr;
};

}  // namespace stillwave
