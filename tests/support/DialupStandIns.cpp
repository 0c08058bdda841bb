#include "support/DialupStandIns.h"

#include <algorithm>
#include <utility>

namespace stillwave::test {

ScriptedDialupService::Script ScriptedDialupService::Script::FailingAtOnce(std::string error)
{
    Script script;
    script.dialError = std::move(error);
    return script;
}

ScriptedDialupService::Script ScriptedDialupService::Script::Playing(std::vector<DialState> states,
                                                                     std::string error)
{
    Script script;
    script.states = std::move(states);
    script.error = std::move(error);
    return script;
}

ScriptedDialupService::ScriptedDialupService() : ScriptedDialupService(Script{}) {}

ScriptedDialupService::ScriptedDialupService(Script script) : script_(std::move(script)) {}

bool ScriptedDialupService::ListConnections(std::vector<std::string>& names, std::size_t most)
{
    names.clear();
    if (!script_.listable)
        return false;
    names.assign(script_.connections.begin(),
                 script_.connections.begin() +
                     static_cast<std::ptrdiff_t>(std::min(most, script_.connections.size())));
    return true;
}

bool ScriptedDialupService::Dial(const DialRequest& request, std::string& error)
{
    std::lock_guard lock(mutex_);
    dials_.push_back(request);
    played_ = 0;
    releaseChecks_ = 0;
    error = script_.dialError;
    return error.empty();
}

DialStatus ScriptedDialupService::Status()
{
    std::lock_guard lock(mutex_);
    const std::size_t index = std::min(played_, script_.states.size() - 1);
    const bool playedOut = played_ >= script_.states.size();
    ++played_;
    return {script_.states[index], playedOut ? script_.error : std::string()};
}

void ScriptedDialupService::HangUp()
{
    std::lock_guard lock(mutex_);
    ++hangUps_;
}

bool ScriptedDialupService::Released()
{
    std::lock_guard lock(mutex_);
    return ++releaseChecks_ >= script_.checksUntilReleased;
}

std::vector<DialRequest> ScriptedDialupService::Dials() const
{
    std::lock_guard lock(mutex_);
    return dials_;
}

int ScriptedDialupService::HangUps() const
{
    std::lock_guard lock(mutex_);
    return hangUps_;
}

void RecordingDialupWindow::Open(std::function<void()> cancel)
{
    std::lock_guard lock(mutex_);
    events_.push_back("open");
    cancel_ = std::move(cancel);
}

void RecordingDialupWindow::Show()
{
    std::lock_guard lock(mutex_);
    events_.push_back("show");
}

void RecordingDialupWindow::ShowText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    events_.push_back(text);
}

void RecordingDialupWindow::Close()
{
    std::lock_guard lock(mutex_);
    events_.push_back("close");
}

std::vector<std::string> RecordingDialupWindow::Events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

bool RecordingDialupWindow::Seen(const std::string& event) const
{
    const std::vector<std::string> events = Events();
    return std::find(events.begin(), events.end(), event) != events.end();
}

void RecordingDialupWindow::PressCancel()
{
    std::function<void()> cancel;
    {
        std::lock_guard lock(mutex_);
        cancel = cancel_;
    }
    if (cancel)
        cancel();
}

}  // namespace stillwave::test
