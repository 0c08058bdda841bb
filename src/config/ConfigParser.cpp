#include "config/ConfigParser.h"

#include <cstdint>
#include <limits>
#include <string>

#include "config/ConfigText.h"
#include "config/ConfigTree.h"

namespace stillwave {

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Bytes skipped before a line's content: controls and space (not zero), DEL and 0x80-0xFF.
bool IsLeadingFiller(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x01 && byte <= 0x20) || byte >= 0x7F;
}

bool IsPrintable(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsOnlyBlanks(std::string_view text)
{
    for (char c : text) {
        if (!IsBlank(c))
            return false;
    }
    return true;
}

// Comments are free text: tabs and UTF-8 are fine, other control bytes are not.
bool IsCommentText(std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Index of the first byte from start that fails keep, or the text's size.
template <typename Keep>
std::size_t ScanWhile(std::string_view text, std::size_t start, Keep keep)
{
    while (start < text.size() && keep(text[start]))
        ++start;
    return start;
}

}  // namespace

bool ConfigParser::Parse(std::string_view text)
{
    current_ = nullptr;
    intact_ = true;
    // Every writer ends the text with LF (after CR or alone); a CR last may be a cut between them.
    if (!text.empty() && text.back() != '\n')
        Damaged();
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos = ScanWhile(text, pos, IsLineEnd);
        if (pos == text.size())
            break;
        const std::size_t end = ScanWhile(text, pos, [](char c) { return !IsLineEnd(c); });
        ParseLine(text.substr(pos, end - pos), end == text.size());
        pos = end;
    }
    return intact_;
}

void ConfigParser::ParseLine(std::string_view line, bool atDataEnd)
{
    const std::size_t start = ScanWhile(line, 0, IsLeadingFiller);
    if (!IsOnlyBlanks(line.substr(0, start)))
        Damaged();
    if (start == line.size() || line[start] == '\0') {
        if (start < line.size())
            Damaged();
        return;
    }
    line.remove_prefix(start);
    if (line.front() == ';') {
        if (!IsCommentText(line))
            Damaged();
        return;
    }
    if (line.front() == '[')
        ParseGroupLine(line);
    else
        ParseEntryLine(line, atDataEnd);
}

void ConfigParser::ParseGroupLine(std::string_view line)
{
    const std::size_t end =
        ScanWhile(line, 1, [](char c) { return IsPrintable(c) && c != ']'; });
    if (end == line.size() || line[end] != ']' || !IsOnlyBlanks(line.substr(end + 1)))
        Damaged();
    current_ = tree_.GetGroup(line.substr(1, end - 1));
}

void ConfigParser::ParseEntryLine(std::string_view line, bool atDataEnd)
{
    // A leading number followed by ":" (before any "=") is the kind; the name follows that ":".
    std::uint32_t kind = 0;
    std::size_t nameStart = 0;
    const std::size_t colon = line.find(':');
    if (IsDigit(line.front()) && colon != std::string_view::npos && colon < line.find('=')) {
        kind = ConfigText::ParseUnsigned(line);
        nameStart = colon + 1;
        if (ScanWhile(line, 0, IsDigit) != colon)
            Damaged();
    }
    const std::size_t nameEnd =
        ScanWhile(line, nameStart, [](char c) { return IsPrintable(c) && c != '='; });
    const std::string_view escapedName = line.substr(nameStart, nameEnd - nameStart);
    if (!ConfigText::IsWellEscaped(escapedName))
        Damaged();
    // The line may have been cut anywhere; whatever it would give is not stored.
    if (atDataEnd)
        return;
    if (current_ == nullptr && tree_.FindUnnamedGroup() == nullptr) {
        Damaged();  // the writer puts every entry under a group
        return;
    }
    const std::string name = ConfigText::Unescape(escapedName);

    if (nameEnd == line.size() || line[nameEnd] != '=') {
        if (nameEnd != line.size())
            Damaged();
        tree_.SetValue(current_, name, kind, 0, nullptr);
        return;
    }
    std::size_t valueStart = nameEnd + 1;
    if (valueStart < line.size() && line[valueStart] == '#') {
        const std::string_view digits = line.substr(valueStart + 1);
        const std::size_t digitsEnd = ScanWhile(digits, 0, IsDigit);
        if (digitsEnd == 0 || !IsOnlyBlanks(digits.substr(digitsEnd)))
            Damaged();
        const std::uint32_t number = ConfigText::ParseUnsigned(digits);
        tree_.SetValue(current_, name, kind, 0, &number);
        return;
    }
    if (valueStart < line.size() && line[valueStart] == '>')
        ++valueStart;
    const std::size_t valueEnd = ScanWhile(line, valueStart, IsPrintable);
    const std::string_view escapedValue = line.substr(valueStart, valueEnd - valueStart);
    if (valueEnd != line.size() || !ConfigText::IsWellEscaped(escapedValue))
        Damaged();
    const std::string block = ConfigText::Unescape(escapedValue);
    if (block.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    tree_.SetValue(current_, name, kind, static_cast<std::uint32_t>(block.size()),
                   block.empty() ? nullptr : block.data());
}

}  // namespace stillwave
