#pragma once

#include <cstdint>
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

// The status bar's countdown: "Update in 1 second", "Update in 59 seconds",
// "Update in 1 minute(s) 0 second(s)",
// "Update in 1 hour(s) 2 minute(s) 5 second(s)".
std::string CountdownText(std::uint32_t seconds);

}  // namespace stillwave
