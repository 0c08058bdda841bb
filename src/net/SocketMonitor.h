#pragma once

#include <atomic>
#include <cstdint>

#include "net/AsyncSocket.h"
#include "platform/ManualResetEvent.h"

namespace stillwave {

// What the notification thread watches the handle for.
enum class WatchMode : int {
    Idle,        // created, not connecting or listening: nothing to report
    Connecting,  // waiting for the connection to complete or fail
    Stream,      // connected: reads, writes and the close
    Listening,   // accepts
    Finished,    // connect failed or close reported: nothing more to report
};

// Shared by one notification thread and its socket object, so a thread the object had to let go
// still finds its own state. The thread reaches the object only while `stop` is unset.
struct AsyncSocket::Monitor {
    Monitor(int handle, std::uint64_t handleGeneration, std::uint32_t eventMask);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    bool Valid() const { return wakeFd >= 0; }
    void Wake() const;  // makes the thread look at its flags again
    void DrainWake() const;

    const int fd;                    // the handle as it was when the thread started
    const std::uint64_t generation;  // which of the object's handles that was
    const std::uint32_t mask;        // the events selected when the thread started
    int wakeFd = -1;                 // eventfd that interrupts the thread's poll
    std::atomic<bool> stop{false};
    std::atomic<bool> closeRequest{false};
    std::atomic<WatchMode> watch{WatchMode::Idle};
    // Re-enabling rules of the classic event selection (see AsyncSocket).
    std::atomic<bool> readArmed{true};
    std::atomic<bool> writeArmed{true};
    std::atomic<bool> acceptArmed{true};
    ManualResetEvent done;  // set by the thread as its very last action
};

// Whether the calling thread is the notification thread of `monitor`.
bool IsMonitorThread(const void* monitor);
void SetMonitorThread(const void* monitor);

}  // namespace stillwave
