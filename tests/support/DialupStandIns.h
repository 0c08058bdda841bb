#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "delivery/DialupService.h"
#include "delivery/DialupWindow.h"

namespace stillwave::test {

// A dialling service that plays a script and records what it was asked. Safe to read from the
// test's thread while a dial-up worker uses it.
class ScriptedDialupService : public DialupService {
public:
    struct Script {
        std::vector<std::string> connections{"Mobile"};
        bool listable = true;
        std::string dialError;  // not empty: every Dial fails at once with it
        // One state per Status call; the last one holds.
        std::vector<DialState> states{DialState::Activating, DialState::Activated};
        std::string error;  // not empty: reported once the states are played out
        int checksUntilReleased = 1;

        // A dial that fails at once.
        static Script FailingAtOnce(std::string error);
        // States played one per look, then `error` (none when empty).
        static Script Playing(std::vector<DialState> states, std::string error = {});
    };

    ScriptedDialupService();
    explicit ScriptedDialupService(Script script);

    bool ListConnections(std::vector<std::string>& names, std::size_t most) override;
    bool Dial(const DialRequest& request, std::string& error) override;
    DialStatus Status() override;
    void HangUp() override;
    bool Released() override;

    std::vector<DialRequest> Dials() const;
    int HangUps() const;

private:
    mutable std::mutex mutex_;
    const Script script_;
    std::vector<DialRequest> dials_;
    std::size_t played_ = 0;  // Status calls of the current dial
    int hangUps_ = 0;
    int releaseChecks_ = 0;
};

// Records what the dial-up worker does with its window, as "open", "show", the texts and
// "close", and presses Cancel on request.
class RecordingDialupWindow : public DialupWindow {
public:
    void Open(std::function<void()> cancel) override;
    void Show() override;
    void ShowText(const std::string& text) override;
    void Close() override;

    std::vector<std::string> Events() const;
    bool Seen(const std::string& event) const;
    // Calls the cancel handler of the last Open, as the window's Cancel button would.
    void PressCancel();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::function<void()> cancel_;
};

}  // namespace stillwave::test
