#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stillwave {

struct ConfigGroup;

// The byte-level rules of configuration text: how names compare, how names and value blocks are
// escaped, how numbers are read, and how groups are written. Pure functions, no state.
class ConfigText {
public:
    // ASCII letters A-Z match a-z; every other byte must be equal.
    static bool NameEquals(std::string_view a, std::string_view b);

    // Appends the escaped form of bytes: "%" becomes "%%"; 0x00-0x20, "=" and 0x7F-0xFF become
    // "%" and two upper-case hex digits; every other byte stands for itself. The result holds
    // only bytes 0x21-0x7E and never a raw "=".
    static void AppendEscaped(std::string_view bytes, std::string& out);
    static std::string Unescape(std::string_view text);
    // Every "%" is followed by another "%" or by two hexadecimal digits, as AppendEscaped
    // writes it.
    static bool IsWellEscaped(std::string_view text);

    // Unsigned decimal in the manner of strtoul on a 32-bit unsigned long: leading blanks
    // (space, tab, CR, LF, VT, FF), then one optional sign, then digits up to the first
    // non-digit. A magnitude past 4294967295 gives 4294967295; otherwise a "-" gives the
    // negated value modulo 2^32, which is how negative quantities are stored. No digits give 0.
    static std::uint32_t ParseUnsigned(std::string_view text);

    // The file header, and one group: its header block (unless unnamed) and its entry lines.
    static void AppendFileHeader(std::string& out);
    static void AppendGroup(const ConfigGroup& group, std::string& out);
};

}  // namespace stillwave
