#include "overlay/DateTimeText.h"

#include "overlay/OverlayElement.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace stillwave {
namespace {

constexpr std::string_view kInvalid = "Inv";

constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 13> kShortMonths = {
    kInvalid, "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul",    "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 13> kLongMonths = {
    kInvalid, "January", "February", "March",     "April",   "May",     "June",
    "July",   "August",  "September", "October", "November", "December"};

template <std::size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& table, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : kInvalid;
}

// The numbers are shown as unsigned values, as the stored formats always did.
unsigned long U(int value)
{
    return static_cast<unsigned long>(static_cast<unsigned int>(value));
}

std::string Digits(unsigned long value, int minDigits)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*lu", minDigits, value);
    return buffer;
}

// "<day name><x><month name> <day><x><year>"
std::string NamedDate(std::string_view dayName, std::string_view monthName, const ClockTime& t,
                      std::string_view x)
{
    std::string text(dayName);
    text += x;
    text += monthName;
    text += ' ';
    text += Digits(U(t.day), 1);
    text += x;
    text += Digits(U(t.year), 4);
    return text;
}

std::string NumericDate(const std::string& a, const std::string& b, const std::string& c,
                        std::string_view x)
{
    std::string text = a;
    text += x;
    text += b;
    text += x;
    text += c;
    return text;
}

}  // namespace

ClockTime SystemClock(bool universal)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (universal)
        gmtime_r(&now, &parts);
    else
        localtime_r(&now, &parts);
    ClockTime time;
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.dayOfWeek = parts.tm_wday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    // A leap second shows as the 59th, as the hands and texts know no 60th.
    time.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    return time;
}

std::string_view ShortDayName(int dayOfWeek) { return Lookup(kShortDays, dayOfWeek); }
std::string_view LongDayName(int dayOfWeek) { return Lookup(kLongDays, dayOfWeek); }
std::string_view ShortMonthName(int month) { return Lookup(kShortMonths, month); }
std::string_view LongMonthName(int month) { return Lookup(kLongMonths, month); }

std::string TimeText(const ClockTime& time, bool hours24)
{
    std::string text;
    int hour = time.hour;
    std::string_view marker;
    if (!hours24) {
        marker = hour < 12 ? "AM" : "PM";
        if (hour > 12)
            hour -= 12;
        else if (hour == 0)
            hour = 12;
    }
    text = Digits(U(hour), 2) + ':' + Digits(U(time.minute), 2) + ':' + Digits(U(time.second), 2);
    if (!hours24) {
        text += ' ';
        text += marker;
    }
    return text;
}

std::string DateText(const ClockTime& time, std::uint32_t options, std::string_view separator)
{
    using namespace overlay_option;
    const std::string day = Digits(U(time.day), 2);
    const std::string month = Digits(U(time.month), 2);
    const std::string longYear = Digits(U(time.year), 4);
    const std::string shortYear = Digits(U(time.year) % 100, 2);
    // The first matching style wins.
    if (options & DATE_SHORT_NAMES)
        return NamedDate(ShortDayName(time.dayOfWeek), ShortMonthName(time.month), time,
                         separator);
    if (options & DATE_LONG_NAMES)
        return NamedDate(LongDayName(time.dayOfWeek), LongMonthName(time.month), time,
                         separator);
    if (options & DATE_US_LONG_YEAR)
        return NumericDate(month, day, longYear, separator);
    if (options & DATE_US_SHORT_YEAR)
        return NumericDate(month, day, shortYear, separator);
    if (options & DATE_EU_LONG_YEAR)
        return NumericDate(day, month, longYear, separator);
    if (options & DATE_EU_SHORT_YEAR)
        return NumericDate(day, month, shortYear, separator);
    return NumericDate(longYear, month, day, separator);
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                  31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace stillwave
