#include "archive/ArchiveSettings.h"

#include "archive/ArchiveNamePattern.h"
#include "config/Settings.h"
#include "publish/RemoteName.h"


namespace stillwave {
namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (text.size() < at + count)
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

ArchiveSettings ArchiveSettings::Read(const ConfigTree& tree, const std::string& programFolder)
{
    const SettingsReader settings(tree);
    ArchiveSettings read;
    read.enabled = settings.Switch(SettingId::ArchiveEnabled);
    read.periodSeconds = settings.Number(SettingId::ArchivePeriod);
    read.folder = settings.Text(SettingId::ArchiveFolder);
    if (read.folder.empty())
        read.folder = programFolder + "/Archive";
    else if (read.folder.front() != '/')  // not wherever the program happened to start
        read.folder = programFolder + "/" + read.folder;
    read.namePattern = settings.Text(SettingId::ArchiveName);
    read.bounds.maxDays = settings.Number(SettingId::ArchiveMaxDays);
    read.bounds.maxBytes = settings.Number(SettingId::ArchiveMaxMB) * kMegabyte;
    read.bounds.minFreeBytes = settings.Number(SettingId::ArchiveMinFreeMB) * kMegabyte;
    read.daily = settings.Switch(SettingId::TimelapseDaily);
    // A time that cannot be read keeps the default rather than never running.
    read.dailyMinute = ParseTimeOfDay(settings.Text(SettingId::TimelapseTime)).value_or(30);
    read.video.framesPerSecond = static_cast<int>(settings.Number(SettingId::TimelapseFps));
    read.video.width = static_cast<int>(settings.Number(SettingId::TimelapseWidth));
    read.video.height = static_cast<int>(settings.Number(SettingId::TimelapseHeight));
    read.videoName = settings.Text(SettingId::TimelapseName);
    return read;
}

std::string ArchiveTextProblem(SettingId id, std::string_view text)
{
    std::string reason;
    switch (id) {
    case SettingId::ArchiveName:
        if (!ArchiveNamePattern::Make(text, &reason))
            return reason;
        return {};
    case SettingId::TimelapseName:
        if (!TimelapseNameFor(std::string(text), std::time(nullptr), &reason))
            return reason;
        return {};
    case SettingId::TimelapseTime:
        return ParseTimeOfDay(text) ? std::string()
                                    : "\"TimelapseTime\" is a time of day as HH:MM";
    default:
        return {};
    }
}

std::optional<int> ParseTimeOfDay(std::string_view text)
{
    int hours = 0, minutes = 0;
    if (text.size() != 5 || text[2] != ':' || !Digits(text, 0, 2, hours) ||
        !Digits(text, 3, 2, minutes) || hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

std::optional<std::time_t> ParseLocalDateTime(std::string_view text)
{
    std::tm fields{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if ((text.size() != 10 && text.size() != 16) || text[4] != '-' || text[7] != '-' ||
        !Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day))
        return std::nullopt;
    if (text.size() == 16) {
        const std::optional<int> time = text[10] == 'T' ? ParseTimeOfDay(text.substr(11))
                                                        : std::nullopt;
        if (!time)
            return std::nullopt;
        hour = *time / 60;
        minute = *time % 60;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    const std::time_t moment = std::mktime(&fields);
    // mktime carries 31 February into March: such a date is refused, not moved.
    if (moment == static_cast<std::time_t>(-1) || fields.tm_mday != day)
        return std::nullopt;
    return moment;
}

std::optional<std::string> TimelapseNameFor(const std::string& pattern, std::time_t day,
                                            std::string* reason)
{
    std::tm local{};
    localtime_r(&day, &local);
    std::optional<std::string> name = ExpandArchiveName(pattern, local, reason);
    if (!name && reason)  // the check names "ArchiveName"; this pattern is another setting's
        *reason = "\"TimelapseName\"" + reason->substr(reason->find('"', 1) + 1);
    // Videos are kept in the archive folder itself, never in a folder below that could be a
    // link.
    if (name && name->find('/') != std::string::npos) {
        if (reason)
            *reason = "\"TimelapseName\" must be a file name without a folder";
        return std::nullopt;
    }
    return name;
}

std::time_t StartOfDay(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::time_t StartOfNextDay(std::time_t dayStart)
{
    std::tm local{};
    localtime_r(&dayStart, &local);
    ++local.tm_mday;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace stillwave
