#include "net/FtpProtocol.h"

#include <cstdio>

#include "net/AsyncSocket.h"

namespace stillwave {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsPrintable(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
}

// Reads up to six digits at `pos` (a longer run counts as too large), moving past all of them.
unsigned ReadNumber(std::string_view text, std::size_t* pos)
{
    unsigned value = 0;
    int digits = 0;
    for (; *pos < text.size() && IsDigit(text[*pos]); ++*pos) {
        if (++digits <= 6)
            value = value * 10 + static_cast<unsigned>(text[*pos] - '0');
        else
            value = 1000000;
    }
    return value;
}

bool SkipToDigit(std::string_view text, std::size_t* pos)
{
    while (*pos < text.size() && !IsDigit(text[*pos]))
        ++*pos;
    return *pos < text.size();
}

std::size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("/\\");
}

}  // namespace

std::vector<FtpReply> FtpReplyReader::Feed(std::string_view bytes)
{
    std::vector<FtpReply> replies;
    for (char c : bytes) {
        if (c == '\r' || c == '\n')
            EndLine(&replies);
        else if (line_.size() < kMaxLineBytes)
            line_.push_back(c);
    }
    return replies;
}

void FtpReplyReader::Clear()
{
    line_.clear();
    reply_.clear();
}

void FtpReplyReader::EndLine(std::vector<FtpReply>* replies)
{
    if (line_.empty())
        return;  // the LF of a CR LF, or a blank line
    if (reply_.size() + line_.size() + 2 <= kMaxReplyBytes || reply_.empty()) {
        reply_ += line_;
        reply_ += "\r\n";
    }
    if (IsFinalReplyLine(line_)) {
        replies->push_back({FtpReplyCode(reply_), std::move(reply_)});
        reply_.clear();
    }
    line_.clear();
}

bool IsFinalReplyLine(std::string_view line)
{
    std::size_t pos = 0;
    while (pos < line.size() && (static_cast<unsigned char>(line[pos]) <= 0x20 ||
                                 static_cast<unsigned char>(line[pos]) > 0x7E))
        ++pos;
    if (pos == line.size() || !IsDigit(line[pos]))
        return false;
    while (pos < line.size() && IsDigit(line[pos]))
        ++pos;
    while (pos < line.size() && !IsPrintable(line[pos]))
        ++pos;
    return pos == line.size() || line[pos] != '-';
}

unsigned FtpReplyCode(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 0x20)
        ++pos;
    return ReadNumber(text, &pos);
}

bool ParsePassiveReply(std::string_view reply, std::string* host, std::uint16_t* port)
{
    std::size_t pos = reply.find('(');
    if (pos == std::string_view::npos) {
        pos = 0;  // step over the code: its digits are not part of the address
        while (pos < reply.size() && static_cast<unsigned char>(reply[pos]) <= 0x20)
            ++pos;
        while (pos < reply.size() && IsDigit(reply[pos]))
            ++pos;
    }
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (!SkipToDigit(reply, &pos))
            return false;
        if (i > 0)
            text.push_back('.');
        const std::size_t start = pos;
        while (pos < reply.size() && reply[pos] >= '0')
            ++pos;
        if (pos - start > 3)
            return false;
        text.append(reply.substr(start, pos - start));
    }
    if (!SkipToDigit(reply, &pos))
        return false;
    const unsigned high = ReadNumber(reply, &pos);
    if (!SkipToDigit(reply, &pos))
        return false;
    const unsigned low = ReadNumber(reply, &pos);
    if (high > 255 || low > 255)
        return false;
    if (host)
        *host = std::move(text);
    if (port)
        *port = static_cast<std::uint16_t>(high * 256 + low);
    return true;
}

std::string PortCommand(std::uint32_t address, std::uint16_t port)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
    char line[64];
    std::snprintf(line, sizeof line, "PORT %u,%u,%u,%u,%u,%u\r\n", bytes[0], bytes[1], bytes[2],
                  bytes[3], static_cast<unsigned>(port >> 8), static_cast<unsigned>(port & 0xFF));
    return line;
}

std::string FileNamePart(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string DirectoryPart(std::string_view path)
{
    const std::size_t separator = LastSeparator(path);
    if (separator == std::string_view::npos || separator == 0)
        return std::string();
    return std::string(path.substr(0, separator));
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string ErrorCodeMessage(std::int32_t code)
{
    char head[48];
    std::snprintf(head, sizeof head, "Error Code: %lu\r\n",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
    return head + AsyncSocket::ErrorText(code);
}

}  // namespace stillwave
