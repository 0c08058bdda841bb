#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

// The strftime pattern of "ArchiveName" ("%Y/%m/%d/%H%M%S.jpg"): the names pictures are
// archived under, relative to the archive folder. Only numeric date and time fields are taken
// (%Y %y %m %d %H %M %S %j, %F, %T and %%), so that every name the pattern made can be told
// apart from anything else in the folder, and its time read back from the name, after a
// restart as much as before.
class ArchiveNamePattern {
public:
    // None, with the reason, for a pattern that cannot be used.
    static std::optional<ArchiveNamePattern> Make(std::string_view pattern, std::string* reason);

    // The name of a picture taken at local time `taken`; none, with the reason, when the name
    // it gives is not a safe relative name.
    std::optional<std::string> Expand(const std::tm& taken, std::string* reason) const;

    // Whether `name` is one this pattern makes. `taken` gets the local time the name gives when
    // the pattern holds a year, a month and a day (a missing time of day reads as its start);
    // otherwise it is left alone.
    bool Matches(std::string_view name, std::time_t* taken) const;

    const std::string& Text() const { return pattern_; }

private:
    explicit ArchiveNamePattern(std::string pattern) : pattern_(std::move(pattern)) {}

    std::string pattern_;  // %F and %T spelt out
};

}  // namespace stillwave
