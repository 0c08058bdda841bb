#include "FakeDestination.h"

namespace stillwave::test {

void FakeDestination::SetMode(Mode mode)
{
    std::lock_guard lock(mutex_);
    mode_ = mode;
    changed_.notify_all();
}

void FakeDestination::Release()
{
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

void FakeDestination::RefuseNamesStartingWith(std::string prefix)
{
    std::lock_guard lock(mutex_);
    refusedPrefix_ = std::move(prefix);
}

std::vector<FakeDestination::Upload> FakeDestination::Uploads() const
{
    std::lock_guard lock(mutex_);
    return uploads_;
}

std::vector<std::string> FakeDestination::UploadedNames() const
{
    std::vector<std::string> names;
    for (const Upload& upload : Uploads())
        names.push_back(upload.name);
    return names;
}

int FakeDestination::Attempts() const
{
    std::lock_guard lock(mutex_);
    return attempts_;
}

int FakeDestination::Waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

JobResult FakeDestination::Open()
{
    std::unique_lock lock(mutex_);
    return Answer(lock);
}

JobResult FakeDestination::Put(std::string_view remoteName, std::string_view bytes)
{
    std::unique_lock lock(mutex_);
    JobResult result = Answer(lock);
    if (result.outcome == JobOutcome::Done && !refusedPrefix_.empty() &&
        remoteName.starts_with(refusedPrefix_))
        return {JobOutcome::Failed, "550 Permission denied"};
    if (result.outcome == JobOutcome::Done)
        uploads_.push_back({std::string(remoteName), std::string(bytes)});
    return result;
}

void FakeDestination::Abandon()
{
    std::lock_guard lock(mutex_);
    ++abandons_;
    changed_.notify_all();
}

JobResult FakeDestination::Answer(std::unique_lock<std::mutex>& lock)
{
    ++attempts_;
    const std::uint64_t abandonsBefore = abandons_;
    switch (mode_) {
    case Mode::Succeed:
        return {JobOutcome::Done, {}};
    case Mode::Fail:
        return {JobOutcome::Failed, kDownReason};
    case Mode::Hang:
        ++waiting_;
        changed_.wait(lock, [&] { return abandons_ != abandonsBefore || mode_ != Mode::Hang; });
        --waiting_;
        return {JobOutcome::Abandoned, {}};
    case Mode::HangPastAbandon:
        ++waiting_;
        changed_.wait(lock, [&] { return released_; });
        --waiting_;
        return {JobOutcome::Failed, "released"};
    }
    return {JobOutcome::Failed, "unknown mode"};
}

}  // namespace stillwave::test
