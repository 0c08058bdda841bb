#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace stillwave {

// A moment broken down the way time and date elements show it.
struct ClockTime {
    int year = 0;
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int dayOfWeek = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Where the drawing pass reads the time: local time, or universal time when `universal` is set.
// Tests hand in a fixed moment.
using ClockSource = std::function<ClockTime(bool universal)>;

// The system clock (localtime_r / gmtime_r).
ClockTime SystemClock(bool universal);

// Name tables. Out-of-range indexes give "Inv", like the unused month 0.
std::string_view ShortDayName(int dayOfWeek);
std::string_view LongDayName(int dayOfWeek);
std::string_view ShortMonthName(int month);
std::string_view LongMonthName(int month);

// "07:05:09" with `hours24`, else "07:05:09 PM" (hour 0 shows as 12 AM, 12 as 12 PM).
std::string TimeText(const ClockTime& time, bool hours24);

// The date in the style chosen by the date bits of `options` (an element's F1), the parts joined
// by `separator`; without a style bit the Internet style "2002.12.25" (with "." as separator).
std::string DateText(const ClockTime& time, std::uint32_t options, std::string_view separator);

// Days in a month of the Gregorian calendar; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

}  // namespace stillwave
