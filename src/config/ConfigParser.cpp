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

// Index of the first byte from start that fails keep, or the text's size.
template <typename Keep>
std::size_t ScanWhile(std::string_view text, std::size_t start, Keep keep)
{
    while (start < text.size() && keep(text[start]))
        ++start;
    return start;
}

}  // namespace

void ConfigParser::Parse(std::string_view text)
{
    current_ = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos = ScanWhile(text, pos, IsLineEnd);
        if (pos == text.size())
            break;
        const std::size_t end = ScanWhile(text, pos, [](char c) { return !IsLineEnd(c); });
        ParseLine(text.substr(pos, end - pos), end == text.size());
        pos = end;
    }
}

void ConfigParser::ParseLine(std::string_view line, bool atDataEnd)
{
    const std::size_t start = ScanWhile(line, 0, IsLeadingFiller);
    if (start == line.size() || line[start] == '\0' || line[start] == ';')
        return;
    line.remove_prefix(start);
    if (line.front() == '[')
        ParseGroupLine(line);
    else
        ParseEntryLine(line, atDataEnd);
}

void ConfigParser::ParseGroupLine(std::string_view line)
{
    const std::size_t end =
        ScanWhile(line, 1, [](char c) { return IsPrintable(c) && c != ']'; });
    current_ = tree_.GetGroup(line.substr(1, end - 1));
}

void ConfigParser::ParseEntryLine(std::string_view line, bool atDataEnd)
{
    // A leading number followed by ":" (before any "=") is the kind; the name follows that ":".
    std::uint32_t kind = 0;
    std::size_t nameStart = 0;
    const std::size_t colon = line.find(':');
    if (line.front() >= '0' && line.front() <= '9' && colon != std::string_view::npos &&
        colon < line.find('=')) {
        kind = ConfigText::ParseUnsigned(line);
        nameStart = colon + 1;
    }
    const std::size_t nameEnd =
        ScanWhile(line, nameStart, [](char c) { return IsPrintable(c) && c != '='; });
    const std::string name = ConfigText::Unescape(line.substr(nameStart, nameEnd - nameStart));

    if (nameEnd == line.size() || line[nameEnd] != '=') {
        tree_.SetValue(current_, name, kind, 0, nullptr);
        return;
    }
    std::size_t valueStart = nameEnd + 1;
    if (valueStart < line.size() && line[valueStart] == '#') {
        const std::uint32_t number = ConfigText::ParseUnsigned(line.substr(valueStart + 1));
        tree_.SetValue(current_, name, kind, 0, &number);
        return;
    }
    if (valueStart < line.size() && line[valueStart] == '>')
        ++valueStart;
    const std::size_t valueEnd = ScanWhile(line, valueStart, IsPrintable);
    // A value that runs into the end of the data may have been cut short: it is not stored.
    if (valueEnd == line.size() && atDataEnd)
        return;
    const std::string block = ConfigText::Unescape(line.substr(valueStart, valueEnd - valueStart));
    if (block.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    tree_.SetValue(current_, name, kind, static_cast<std::uint32_t>(block.size()),
                   block.empty() ? nullptr : block.data());
}

}  // namespace stillwave
