#include "net/SmtpReply.h"

#include "platform/AsciiCase.h"

#include "net/NamedValueList.h"
#include "net/ServerReply.h"

namespace stillwave {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr std::string_view kMethodNames[] = {"NONE", "PLAIN", "LOGIN", "DIGEST-MD5", "CRAM-MD5"};

void MarkMethods(std::string_view words, SmtpCapabilities* capabilities)
{
    std::size_t position = 0;
    while (position < words.size()) {
        const std::size_t end = words.find_first_of(" \t=", position);
        const std::string_view word =
            words.substr(position, end == std::string_view::npos ? end : end - position);
        for (std::size_t m = 0; m < std::size(kMethodNames); ++m) {
            if (EqualsIgnoringAsciiCase(word, kMethodNames[m]))
                capabilities->methods[m] = true;
        }
        if (end == std::string_view::npos)
            break;
        position = end + 1;
    }
}

}  // namespace

int ReplyCode(std::string_view reply)
{
    if (reply.size() < 3 || !IsDigit(reply[0]) || !IsDigit(reply[1]) || !IsDigit(reply[2]))
        return 0;
    return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

std::string_view ReplyText(std::string_view reply)
{
    reply = WithoutLineEnd(reply);
    const std::size_t lineStart = reply.rfind('\n');
    std::string_view line = lineStart == std::string_view::npos ? reply : reply.substr(lineStart + 1);
    std::size_t skip = 0;
    while (skip < line.size() && IsDigit(line[skip]))
        ++skip;
    while (skip < line.size() && static_cast<unsigned char>(line[skip]) <= ' ')
        ++skip;
    return line.substr(skip);
}

SmtpCapabilities ParseEhloReply(std::string_view reply)
{
    SmtpCapabilities capabilities;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string_view::npos)
            end = reply.size();
        const std::string_view line = WithoutLineEnd(reply.substr(start, end - start));
        start = end + 1;
        if (line.size() < 8 || ReplyCode(line) == 0)
            continue;
        if (EqualsIgnoringAsciiCase(line.substr(4), "STARTTLS")) {
            capabilities.startTls = true;
            continue;
        }
        if (EqualsIgnoringAsciiCase(line.substr(4), "PIPELINING")) {
            capabilities.pipelining = true;
            continue;
        }
        const std::string_view keyword = line.substr(4, 4);
        const bool separated = line.size() == 8 || line[8] == ' ' || line[8] == '=';
        if (!EqualsIgnoringAsciiCase(keyword, "AUTH") || !separated)
            continue;
        capabilities.authSeen = true;
        if (line.size() > 9)
            MarkMethods(line.substr(9), &capabilities);
    }
    return capabilities;
}

SmtpAuthMethod StrongestOffered(const SmtpCapabilities& capabilities, SmtpAuthMethod from)
{
    for (int m = static_cast<int>(from); m > 0; --m) {
        const auto method = static_cast<SmtpAuthMethod>(m);
        if (method != SmtpAuthMethod::DigestMd5 && capabilities.Has(method))
            return method;
    }
    return SmtpAuthMethod::None;
}

}  // namespace stillwave
