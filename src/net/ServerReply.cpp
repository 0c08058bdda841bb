#include "net/ServerReply.h"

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

bool IsBlankOrControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte > 0x7E;
}

// The number a line starts with (blanks and control bytes before it skipped) and whether a
// hyphen follows it ("220-Welcome"). False when the line starts with no number.
bool LeadingNumber(std::string_view line, unsigned* number, bool* hyphen)
{
    std::size_t pos = 0;
    while (pos < line.size() && IsBlankOrControl(line[pos]))
        ++pos;
    if (pos == line.size() || !IsDigit(line[pos]))
        return false;
    *number = ReadReplyNumber(line, &pos);
    while (pos < line.size() && !IsPrintable(line[pos]))
        ++pos;
    *hyphen = pos < line.size() && line[pos] == '-';
    return true;
}

}  // namespace

std::vector<ServerReply> ServerReplyReader::Feed(std::string_view bytes)
{
    std::vector<ServerReply> replies;
    for (char c : bytes) {
        if (c == '\r' || c == '\n')
            EndLine(&replies);
        else if (line_.size() < kMaxLineBytes)
            line_.push_back(c);
        else
            cut_ = true;
    }
    return replies;
}

void ServerReplyReader::Clear()
{
    line_.clear();
    reply_.clear();
    cut_ = false;
    open_ = false;
    openCode_ = 0;
}

void ServerReplyReader::EndLine(std::vector<ServerReply>* replies)
{
    if (line_.empty())
        return;  // the LF of a CR LF, or a blank line
    if (reply_.empty() || reply_.size() + line_.size() + 2 <= kMaxReplyBytes) {
        reply_ += line_;
        reply_ += "\r\n";
    } else {
        cut_ = true;
    }
    unsigned number = 0;
    bool hyphen = false;
    const bool numbered = LeadingNumber(line_, &number, &hyphen);
    line_.clear();
    if (!open_ && numbered && hyphen) {
        open_ = true;
        openCode_ = number;
        return;
    }
    if (!numbered || hyphen || (open_ && number != openCode_))
        return;
    replies->push_back({ReplyCodeOf(reply_), std::move(reply_), cut_});
    Clear();
}

bool IsFinalReplyLine(std::string_view line)
{
    unsigned number = 0;
    bool hyphen = false;
    return LeadingNumber(line, &number, &hyphen) && !hyphen;
}

unsigned ReplyCodeOf(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 0x20)
        ++pos;
    return ReadReplyNumber(text, &pos);
}

unsigned ReadReplyNumber(std::string_view text, std::size_t* pos)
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

std::string_view WithoutLineEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace stillwave
