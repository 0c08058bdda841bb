#include "config/ConfigText.h"

#include <charconv>

#include "config/ConfigTree.h"
#include "platform/AsciiCase.h"

namespace stillwave {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRule =
    ";-----------------------------------------------------------------";  // ";" and 65 "-"

bool NeedsHexEscape(unsigned char byte)
{
    return byte <= 0x20 || byte == '=' || byte >= 0x7F;
}

// The two bytes after a "%", read as hexadecimal. Reading stops at the first byte that is not a
// hex digit, as strtoul would, so "%4G" gives 0x04 and "%G4" gives 0x00; both bytes are consumed
// either way, which keeps decoding independent of what follows.
char DecodeHexPair(char high, char low)
{
    const int first = AsciiHexValue(high);
    if (first < 0)
        return 0;
    const int second = AsciiHexValue(low);
    return static_cast<char>(second < 0 ? first : first * 16 + second);
}

void AppendDecimal(std::uint32_t value, std::string& out)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendEntry(const ConfigEntry& entry, std::string& out)
{
    if (entry.kind != 0) {
        AppendDecimal(entry.kind, out);
        out.push_back(':');
    }
    ConfigText::AppendEscaped(entry.name, out);
    // A Number normally carries its value in the entry itself. One that was read with a "=>"
    // block keeps the block, so it is written back the way it was read.
    if (entry.kind == static_cast<std::uint32_t>(ValueKind::Number) && entry.block.empty()) {
        out.append("=#");
        AppendDecimal(entry.number, out);
    } else if (entry.kind != 0 || !entry.block.empty()) {
        out.append("=>");
        ConfigText::AppendEscaped(entry.block, out);
    }
    out.append(kLineEnd);
}

}  // namespace

bool ConfigText::NameEquals(std::string_view a, std::string_view b)
{
    return EqualsIgnoringAsciiCase(a, b);
}

void ConfigText::AppendEscaped(std::string_view bytes, std::string& out)
{
    out.reserve(out.size() + bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '%') {
            out.append("%%");
        } else if (NeedsHexEscape(byte)) {
            const char escaped[3] = {'%', kUpperHex[byte >> 4], kUpperHex[byte & 0x0F]};
            out.append(escaped, sizeof escaped);
        } else {
            out.push_back(c);
        }
    }
}

// A "%" with fewer than two bytes after it at the end of the text is kept as it stands: there
// is nothing to decode, and writing the text back escapes it to "%%" so it then reads back the
// same.
std::string ConfigText::Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '%' || i + 1 >= text.size()) {
            out.push_back(c);
            ++i;
        } else if (text[i + 1] == '%') {
            out.push_back('%');
            i += 2;
        } else if (i + 2 < text.size()) {
            out.push_back(DecodeHexPair(text[i + 1], text[i + 2]));
            i += 3;
        } else {
            out.append(text.substr(i));
            break;
        }
    }
    return out;
}

bool ConfigText::IsWellEscaped(std::string_view text)
{
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%')
            ++i;
        else if (i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]))
            i += 2;
        else
            return false;
    }
    return true;
}

std::uint32_t ConfigText::ParseUnsigned(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::uint64_t kMax = 0xFFFFFFFFu;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > kMax)
            return static_cast<std::uint32_t>(kMax);
    }
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? 0u - result : result;
}

void ConfigText::AppendFileHeader(std::string& out)
{
    out.append("; Configuration File\r\n;\r\n");
}

void ConfigText::AppendGroup(const ConfigGroup& group, std::string& out)
{
    if (!group.name.empty()) {
        out.append(kLineEnd);
        out.append(kRule).append(kLineEnd);
        out.append("[").append(group.name).append("]").append(kLineEnd);
        out.append(kRule).append(kLineEnd);
        out.append(";").append(kLineEnd);
    }
    for (const ConfigEntry& entry : group.entries)
        AppendEntry(entry, out);
}

}  // namespace stillwave
