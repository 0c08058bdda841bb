#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace stillwave {

class FileDescriptor;

// The event log's text file: created empty, kept open for the whole run, each block written as
// soon as it is posted so a crash loses nothing already posted. Write errors are ignored: the
// log must keep working without its file.
//
// The file is always a regular file of its own: whatever else holds its name (a symbolic or
// hard link, a FIFO, a socket, a device node) is removed and a fresh file made, so the log never
// empties or writes another file and a write never waits for a reader.
//
// Threads: any thread may call every operation. Blocks are queued under a short lock of this
// object and written by one thread at a time with no lock held; a thread that finds another
// one writing leaves its block to that thread and returns, so nobody waits for another
// thread's write.
class LogFile {
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates `path` empty (emptying a file there; anything else there is removed first) and
    // keeps it open. What was still queued for an earlier file is dropped.
    bool Open(const std::string& path);
    // Queues `bytes` behind what is queued already; does no I/O, so a caller may hold its own
    // lock to keep blocks in its order.
    void Queue(std::string_view bytes);
    // Queues emptying the file: what is queued is dropped and the next block starts the file.
    void QueueTruncate();
    // Writes what is queued, unless another thread is writing already (that thread then writes
    // it too). Call it holding no lock another thread may wait for.
    void WritePending();
    // Writes what is queued and closes the file; a thread still writing closes it when done.
    void Close();
    bool IsOpen() const;

    // For tests only: called on the writing thread before each write; null removes it.
    using WriteHook = void (*)();
    static void SetWriteHookForTesting(WriteHook hook);

private:
    mutable std::mutex mutex_;
    // Shared with a thread writing through it, so Open and Close never close it under a write.
    std::shared_ptr<FileDescriptor> file_;
    std::string pending_;
    bool truncate_ = false;
    bool writing_ = false;
    bool closing_ = false;
};

}  // namespace stillwave
