#pragma once

#include "archive/RetentionBounds.h"
#include "archive/TimelapseEncoder.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

class ConfigTree;
enum class SettingId : std::uint16_t;

// The archive's settings of group "Settings", read once for each start or reload.
struct ArchiveSettings {
    bool enabled = false;             // "ArchiveEnabled"
    std::uint32_t periodSeconds = 60; // "ArchivePeriod"
    std::string folder;               // "ArchiveFolder", resolved: "Archive" in the program folder
                                      // when empty, a relative one inside the program folder
    std::string namePattern;          // "ArchiveName"
    RetentionBounds bounds;           // "ArchiveMaxDays", "ArchiveMaxMB", "ArchiveMinFreeMB"
    bool daily = false;               // "TimelapseDaily"
    int dailyMinute = 30;             // "TimelapseTime" as minutes after midnight
    TimelapseOptions video;           // "TimelapseFps", "TimelapseWidth", "TimelapseHeight"
    std::string videoName;            // "TimelapseName": a strftime pattern for the day

    static ArchiveSettings Read(const ConfigTree& tree, const std::string& programFolder);
    bool operator==(const ArchiveSettings&) const = default;
};

// Why `text` cannot be stored as the archive's setting `id` ("ArchiveName", "TimelapseName",
// "TimelapseTime"); empty when it can, and for every other setting.
std::string ArchiveTextProblem(SettingId id, std::string_view text);

// "HH:MM" as minutes after midnight; none when it is not a time of day.
std::optional<int> ParseTimeOfDay(std::string_view text);
// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM" in local time; none when it is neither.
std::optional<std::time_t> ParseLocalDateTime(std::string_view text);

// The name of the video of the day starting at `day` (local midnight) from the "TimelapseName"
// pattern, a plain file name kept in the archive folder; none, with the reason, when the pattern
// gives no safe name.
std::optional<std::string> TimelapseNameFor(const std::string& pattern, std::time_t day,
                                            std::string* reason);

// Local midnight of the day `moment` is in, and of the day after.
std::time_t StartOfDay(std::time_t moment);
std::time_t StartOfNextDay(std::time_t dayStart);

}  // namespace stillwave
