/*
 * Validates remote names and builds archive names from a strftime pattern. ExpandArchiveName first
 * rejects patterns that strftime could not handle predictably, then expands the rest and passes
 * the result through CheckRemoteName, so both ways in end at the same rules. Refusals go through
 * Refuse, which words the reason around the setting's key.
 */
#include "publish/RemoteName.h"

#include <array>

namespace stillwave {
namespace {

constexpr char kArchiveSetting[] = "ArchiveName";

// Always false, so a check can return it directly; the reason may be null when the caller does not
// want it.
bool Refuse(std::string* reason, std::string_view setting, std::string_view why)
{
    if (reason != nullptr)
        *reason = "\"" + std::string(setting) + "\" " + std::string(why);
    return false;
}

bool IsControl(unsigned char c)
{
    // Bytes from 0x80 up are not control characters here, so UTF-8 names pass. The parameter is
    // unsigned because a negative char would compare below 0x20.
    return c < 0x20 || c == 0x7F;
}

}  // namespace

bool CheckRemoteName(std::string_view name, std::string_view setting, std::string* reason)
{
    if (name.empty())
        return Refuse(reason, setting, "gives an empty name");
    if (name.size() > kMaxRemoteNameBytes)
        return Refuse(reason, setting,
                      "gives a name longer than " + std::to_string(kMaxRemoteNameBytes) +
                          " bytes");
    if (name.front() == '/')
        return Refuse(reason, setting, "must be relative to the destination's folder (no '/' "
                                       "at its start)");
    for (const char c : name) {
        if (IsControl(static_cast<unsigned char>(c)))
            return Refuse(reason, setting, "gives a name with a control character");
        if (c == '\\')
            return Refuse(reason, setting, "gives a name with a backslash; folders are "
                                           "separated by '/'");
    }
    std::size_t start = 0;
    // Takes one segment per round: "archive/cam.jpg" gives "archive", then start is 8 and
    // "cam.jpg" is the last. A trailing '/' leaves an empty last segment, which is refused.
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                               : slash - start);
        if (segment.empty())
            return Refuse(reason, setting, "gives a name with an empty folder or file name");
        if (segment == "." || segment == "..")
            return Refuse(reason, setting, "gives a name with a \".\" or \"..\" folder");
        if (segment.size() > kMaxRemoteSegmentBytes)
            return Refuse(reason, setting,
                          "gives a folder or file name longer than " +
                              std::to_string(kMaxRemoteSegmentBytes) + " bytes");
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::optional<std::string> ExpandArchiveName(std::string_view pattern, const std::tm& localTime,
                                             std::string* reason)
{
    if (pattern.empty()) {
        Refuse(reason, kArchiveSetting, "is empty");
        return std::nullopt;
    }
    // Limits the pattern as written; the expanded text can be longer or shorter and is measured
    // again below.
    if (pattern.size() > kMaxRemoteNameBytes) {
        Refuse(reason, kArchiveSetting,
               "is longer than " + std::to_string(kMaxRemoteNameBytes) + " bytes");
        return std::nullopt;
    }
    for (const char c : pattern)
        if (IsControl(static_cast<unsigned char>(c))) {
            Refuse(reason, kArchiveSetting, "holds a control character");
            return std::nullopt;
        }
    // strftime leaves a trailing lone '%' to the C library's whim.
    std::size_t percents = 0;
    // "%%" is a literal percent sign, so only an odd run at the end leaves one alone: "cam%%"
    // passes, "cam%%%" does not.
    for (auto it = pattern.rbegin(); it != pattern.rend() && *it == '%'; ++it)
        ++percents;
    if (percents % 2 != 0) {
        Refuse(reason, kArchiveSetting, "ends in a lone '%'");
        return std::nullopt;
    }
    // One byte is put in front so that a pattern giving an empty text is told from a text too
    // long for the buffer, both of which strftime reports as 0.
    const std::string format = "#" + std::string(pattern);
    // Room for the longest name, the '#' in front and the terminating NUL: 512 + 2 = 514.
    std::array<char, kMaxRemoteNameBytes + 2> buffer{};
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format.c_str(),
                                             &localTime);
    // With the '#' in front, a text that fits is at least 1 long, so 0 can only mean it did not
    // fit.
    if (length == 0) {
        Refuse(reason, kArchiveSetting,
               "gives a name longer than " + std::to_string(kMaxRemoteNameBytes) + " bytes");
        return std::nullopt;
    }
    // Drops the '#'; a pattern that expands to nothing becomes an empty name, which
    // CheckRemoteName refuses.
    std::string name(buffer.data() + 1, length - 1);
    // The fields can add what the pattern did not show: "%n" gives a line break, which is refused
    // here, and "%D" gives slashes, which become folders.
    if (!CheckRemoteName(name, kArchiveSetting, reason))
        return std::nullopt;
    return name;
}

}  // namespace stillwave
