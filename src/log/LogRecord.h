#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace stillwave {

// Severity flags of a posted event. Only the bits in kSeverityMask carry meaning; they are the
// classic message-box icon codes, so callers and stored logs keep the same numbers.
inline constexpr std::uint32_t kSeverityError = 0x10;
inline constexpr std::uint32_t kSeverityQuestion = 0x20;
inline constexpr std::uint32_t kSeverityWarning = 0x30;
inline constexpr std::uint32_t kSeverityInformation = 0x40;
inline constexpr std::uint32_t kSeverityMask = 0xF0;

// Longest title, message or location kept; longer texts are cut to this many bytes.
inline constexpr std::size_t kMaxLogTextBytes = 1023;

// Which icon a severity shows. Unknown kinds show the information icon.
enum class SeverityIcon { Error, Question, Warning, Information };

SeverityIcon IconForSeverity(std::uint32_t severity);

// Whether a severity asks for the window to come up with a sound. Warnings and information stay
// quiet; errors, questions and every unknown kind alert (the user's "Popup" choice is applied on
// top of this by the log).
bool SeverityAlerts(std::uint32_t severity);

// One posted event. The id is unique for the life of the process (it is never reused, not even
// after the log is cleared), so a window can tell whether a record it was told about still exists.
struct LogRecord {
    std::uint64_t id = 0;
    std::uint32_t severity = 0;
    std::string title;
    std::string message;
    std::string location;
    std::string time;
};

// Builds a record with the defaults for missing texts ("Message", "< NULL >", empty location)
// and every text cut to kMaxLogTextBytes; the time text is taken from `when` in local time.
LogRecord MakeLogRecord(std::uint64_t id, std::string_view title, std::string_view message,
                        std::string_view location, std::uint32_t severity, std::time_t when);

// "MM/DD/YYYY - hh:mm:ss" from a broken-down local time.
std::string FormatLogTime(const std::tm& local);

// The record's five-line block as written to "Log.txt" and to saved files.
std::string LogRecordBlock(const LogRecord& record);

// The text shown in the window's details box: a blank line, the message and, when there is one,
// a blank line and the location. Lines end in CR LF.
std::string LogDetailsText(const LogRecord& record);

}  // namespace stillwave
