#pragma once

#include <ctime>
#include <string>

namespace stillwave {

// The zone of a "Date" line, "+hhmm" or "-hhmm", for a local time `offsetEastSeconds` ahead of
// UTC (tm_gmtoff, daylight saving included): 3600 gives "+0100", -18000 gives "-0500".
std::string ZoneText(long offsetEastSeconds);

// "Tue, 11 May 2004 09:05:03 +0200" for a local time as localtime_r fills it.
std::string DateHeaderText(const std::tm& local);

// The abbreviation of the system's standard (not daylight saving) time zone, e.g. "CET".
std::string StandardZoneName(std::time_t now);

bool LocalTimeNow(std::tm* local, std::time_t* now = nullptr);

}  // namespace stillwave
