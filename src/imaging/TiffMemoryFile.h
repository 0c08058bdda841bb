#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <tiffio.h>

namespace stillwave {

// A libtiff handle over bytes in memory, reading a whole file or writing one into a string.
// libtiff's complaints go to this object instead of stderr: the first error is kept as the
// failure text, warnings are dropped. The handle is closed with the object.
class TiffMemoryFile {
public:
    TiffMemoryFile() = default;
    ~TiffMemoryFile();
    TiffMemoryFile(const TiffMemoryFile&) = delete;
    TiffMemoryFile& operator=(const TiffMemoryFile&) = delete;

    bool OpenForReading(std::span<const std::uint8_t> data);
    // `out` receives the file and must outlive the handle.
    bool OpenForWriting(std::string& out);

    TIFF* Handle() const { return tiff_; }
    // libtiff's first error since the handle was opened, or `fallback` when it reported none.
    std::string Error(const char* fallback) const;

    // Writes out any pending directory and closes the handle; false when that failed.
    bool Close();

private:
    static int OnError(TIFF*, void* self, const char* module, const char* format, va_list args);
    static int OnWarning(TIFF*, void*, const char*, const char*, va_list);
    static tmsize_t Read(thandle_t self, void* buffer, tmsize_t size);
    static tmsize_t Write(thandle_t self, void* buffer, tmsize_t size);
    static toff_t Seek(thandle_t self, toff_t offset, int whence);
    static int CloseFile(thandle_t);
    static toff_t Size(thandle_t self);
    static int Map(thandle_t, void**, toff_t*);
    static void Unmap(thandle_t, void*, toff_t);

    bool Open(const char* mode);

    std::span<const std::uint8_t> input_;
    std::string* output_ = nullptr;
    std::uint64_t position_ = 0;
    TIFF* tiff_ = nullptr;
    std::string error_;
};

}  // namespace stillwave
