#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

namespace stillwave {

// What the upload worker tells the status bar: either the seconds left until the next timed
// upload, or a text to show as it is. Each notification carries its own copy of the text.
struct UploadStatus {
    enum class Kind { Countdown, Text };
    Kind kind = Kind::Text;
    std::uint32_t seconds = 0;  // Countdown
    std::string text;           // Text

    static UploadStatus Countdown(std::uint32_t seconds) { return {Kind::Countdown, seconds, {}}; }
    static UploadStatus Text(std::string text) { return {Kind::Text, 0, std::move(text)}; }
};

// How the last upload cycle ended, for the status bar and the tray's tool tip.
struct UploadOutcome {
    enum class Result { Ok, Failed };
    Result result = Result::Ok;
    std::time_t at = 0;  // when it ended
    std::string reason;  // Failed: the server's reply, or what else stood in the way
};

// "Last upload 10:32:56 OK", "Last upload failed 10:33:10: 530 Login incorrect" (local time).
std::string UploadOutcomeText(const UploadOutcome& outcome);

// The status bar's countdown: "Update in 1 second", "Update in 59 seconds",
// "Update in 1 minute(s) 0 second(s)",
// "Update in 1 hour(s) 2 minute(s) 5 second(s)".
std::string CountdownText(std::uint32_t seconds);

}  // namespace stillwave
