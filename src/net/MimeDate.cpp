#include "net/MimeDate.h"

#include <cstdio>
#include <cstdlib>

namespace stillwave {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <typename Table, std::size_t N>
const char* Pick(const Table (&table)[N], int index)
{
    return (index >= 0 && static_cast<std::size_t>(index) < N) ? table[index] : "???";
}

}  // namespace

std::string ZoneText(long offsetEastSeconds)
{
    // The sign is taken from the offset itself, so zones less than an hour west of UTC keep
    // their "-" and offsets past twelve hours are written as they are, not wrapped around.
    const long minutes = offsetEastSeconds / 60;
    const long magnitude = std::labs(minutes);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02lu%02lu", minutes < 0 ? '-' : '+',
                  static_cast<unsigned long>(magnitude / 60 % 100),
                  static_cast<unsigned long>(magnitude % 60));
    return text;
}

std::string DateHeaderText(const std::tm& local)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s, %lu %s %lu %02lu:%02lu:%02lu %s",
                  Pick(kDays, local.tm_wday), static_cast<unsigned long>(local.tm_mday),
                  Pick(kMonths, local.tm_mon), static_cast<unsigned long>(local.tm_year + 1900),
                  static_cast<unsigned long>(local.tm_hour),
                  static_cast<unsigned long>(local.tm_min),
                  static_cast<unsigned long>(local.tm_sec), ZoneText(local.tm_gmtoff).c_str());
    return text;
}

std::string StandardZoneName(std::time_t now)
{
    // localtime_r's own zone name is thread-safe where tzname is not; half a year away from a
    // daylight saving date lies a standard one.
    constexpr std::time_t kHalfYear = 182 * 24 * 3600;
    std::tm local{};
    std::string fallback;
    for (std::time_t when : {now, now - kHalfYear, now + kHalfYear}) {
        if (localtime_r(&when, &local) == nullptr || local.tm_zone == nullptr)
            continue;
        if (local.tm_isdst <= 0)
            return local.tm_zone;
        if (fallback.empty())
            fallback = local.tm_zone;
    }
    return fallback;
}

bool LocalTimeNow(std::tm* local, std::time_t* now)
{
    const std::time_t seconds = std::time(nullptr);
    if (now != nullptr)
        *now = seconds;
    return localtime_r(&seconds, local) != nullptr;
}

}  // namespace stillwave
