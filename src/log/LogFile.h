#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// The event log's text file: created empty, kept open for the whole run, each block written as
// soon as it is posted so a crash loses nothing already posted. Write errors are ignored: the
// log must keep working without its file. Not thread-safe; the event log's lock guards it.
//
// The file is opened without following a symbolic link and emptied through its own descriptor,
// so a link planted in its place never lets the log empty or write another file.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates `path` empty (emptying a file there; a link there is removed first) and keeps it
    // open.
    bool Open(const std::string& path);
    // Empties the open file; the next block starts at its beginning.
    void Truncate();
    void Append(std::string_view bytes);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace stillwave
