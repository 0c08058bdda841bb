/*
 * Turns a strftime-like pattern into archive names and recognises such names again. Make rewrites
 * the shorthand fields, refuses fields of unknown width and tries one expansion; Expand then
 * produces names, and Matches reads them back by walking pattern and name side by side. Matches
 * relies on what Make established: each field has a fixed number of digits, and no '%' stands
 * alone.
 */
#include "archive/ArchiveNamePattern.h"

#include "publish/RemoteName.h"

#include <cstring>

namespace stillwave {
namespace {

constexpr char kSetting[] = "ArchiveName";

// The digits each field takes: strftime pads every one of them with zeros.
int FieldWidth(char field)
{
    switch (field) {
    case 'Y':
        return 4;
    case 'j':
        return 3;
    case 'y':
    case 'm':
    case 'd':
    case 'H':
    case 'M':
    case 'S':
        return 2;
    default:
        return 0;
    }
}

bool ReadDigits(std::string_view text, int width, int& value)
{
    if (text.size() < static_cast<std::size_t>(width))
        return false;
    value = 0;
    for (int i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<ArchiveNamePattern> ArchiveNamePattern::Make(std::string_view pattern,
                                                           std::string* reason)
{
    std::string spelt;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            spelt += pattern[i];
            continue;
        }
        // A '%' at the very end yields '\0', which has no width and is refused. Matches can
        // therefore look one character past any '%' in the stored pattern.
        const char field = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        ++i;
        if (field == 'F')
            spelt += "%Y-%m-%d";
        else if (field == 'T')
            spelt += "%H:%M:%S";
        else if (field == '%' || FieldWidth(field) > 0)
            spelt += '%', spelt += field;
        else {
            if (reason)
                *reason = std::string("\"") + kSetting + "\" may hold only the fields %Y %y %m %d "
                          "%H %M %S %j %F %T and %%, so that the archive knows its own pictures";
            return std::nullopt;
        }
    }
    // One expansion checks the rest: a safe relative name, within the bounds.
    std::tm sample{};
    // The sample is 1 January 2000: years count from 1900, and the month stays 0. The day has to
    // be set, as 0 is not a valid one.
    sample.tm_year = 100;
    sample.tm_mday = 1;
    ArchiveNamePattern made(std::move(spelt));
    if (!made.Expand(sample, reason))
        return std::nullopt;
    return made;
}

std::optional<std::string> ArchiveNamePattern::Expand(const std::tm& taken,
                                                      std::string* reason) const
{
    return ExpandArchiveName(pattern_, taken, reason);
}

bool ArchiveNamePattern::Matches(std::string_view name, std::time_t* taken) const
{
    // With "cam-%Y%m%d.jpg", the name "cam-20240307.jpg" gives tm_year 124, tm_mon 2 and tm_mday
    // 7. The day starts at 1 so that the range check, which runs after every field, passes before
    // a day has been read.
    std::tm fields{};
    fields.tm_mday = 1;
    bool year = false, month = false, day = false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        const char c = pattern_[i];
        // Both a plain character and "%%" stand for one character of the name; for "%%" the index
        // also skips the second '%'.
        if (c != '%' || pattern_[i + 1] == '%') {
            if (at >= name.size() || name[at] != c)
                return false;
            ++at;
            i += c == '%' ? 1 : 0;
            continue;
        }
        const char field = pattern_[++i];
        const int width = FieldWidth(field);
        int value = 0;
        if (!ReadDigits(name.substr(at), width, value))
            return false;
        at += width;
        // A value strftime never writes is not one of ours.
        switch (field) {
        case 'Y': fields.tm_year = value - 1900; year = true; break;
        // Two digits follow the POSIX split: 68 means 2068 and 69 means 1969.
        case 'y': fields.tm_year = value + (value < 69 ? 100 : 0); year = true; break;
        case 'm': fields.tm_mon = value - 1; month = true; break;
        case 'd': fields.tm_mday = value; day = true; break;
        case 'H': fields.tm_hour = value; break;
        case 'M': fields.tm_min = value; break;
        case 'S': fields.tm_sec = value; break;
        default: break;  // %j: the day of the year, also given by month and day
        }
        if (fields.tm_mon > 11 || fields.tm_mon < 0 || fields.tm_mday < 1 ||
            fields.tm_mday > 31 || fields.tm_hour > 23 || fields.tm_min > 59 ||
            fields.tm_sec > 60 || (field == 'j' && (value < 1 || value > 366)))
            return false;
    }
    // Leftover text means another name, such as one with a suffix added.
    if (at != name.size())
        return false;
    // Without a full date the name still matches, but `*taken` is left untouched, so the caller
    // needs its own value beforehand. The -1 lets mktime work out whether daylight saving applied
    // at that local time.
    if (taken != nullptr && year && month && day) {
        fields.tm_isdst = -1;
        *taken = std::mktime(&fields);
    }
    return true;
}

}  // namespace stillwave
