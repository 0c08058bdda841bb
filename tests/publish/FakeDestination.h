#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "publish/Destination.h"

namespace stillwave::test {

// A destination in memory that a test tells to take pictures, refuse them, or hang (until
// abandoned, or even past that), and that records every picture it took.
class FakeDestination : public Destination {
public:
    enum class Mode {
        Succeed,
        Fail,             // Open and Put fail with kDownReason
        Hang,             // Open and Put wait until Abandon
        HangPastAbandon,  // Open and Put wait until Release, whatever Abandon says
    };
    struct Upload {
        std::string name;
        std::string bytes;
    };
    static constexpr char kDownReason[] = "Connection refused by the fake server";

    explicit FakeDestination(Mode mode = Mode::Succeed) : mode_(mode) {}

    void SetMode(Mode mode);
    // Ends every HangPastAbandon wait (as Failed) and every later one.
    void Release();
    // While in Succeed: Put refuses names starting with `prefix` (none when empty).
    void RefuseNamesStartingWith(std::string prefix);

    std::vector<Upload> Uploads() const;
    std::vector<std::string> UploadedNames() const;
    int Attempts() const;  // calls of Open and Put
    int Waiting() const;   // calls hanging now

    JobResult Open() override;
    JobResult Put(std::string_view remoteName, std::string_view bytes) override;
    void Close() override {}
    void Abandon() override;
    std::string Describe() const override { return "fake://destination"; }

private:
    // Open's and Put's common part: what the mode makes of the call. Lock held.
    JobResult Answer(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Mode mode_;
    std::string refusedPrefix_;
    bool released_ = false;
    std::uint64_t abandons_ = 0;
    int attempts_ = 0;
    int waiting_ = 0;
    std::vector<Upload> uploads_;
};

}  // namespace stillwave::test
