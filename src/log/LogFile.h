#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace stillwave {

// The event log's text file: created empty, kept open for the whole run, each block flushed as
// soon as it is written so a crash loses nothing already posted. Write errors are ignored: the
// log must keep working without its file. Not thread-safe; the event log's lock guards it.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates `path` empty (replacing any file there) and keeps it open.
    bool Open(const std::string& path);
    // Creates the file again empty under the same name; without success the log has no file.
    void Truncate();
    void Append(std::string_view bytes);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace stillwave
