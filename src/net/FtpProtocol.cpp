#include "net/FtpProtocol.h"

#include <cstdio>

#include "net/AsyncSocket.h"
#include "net/ServerReply.h"

namespace stillwave {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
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

bool IsUploadStep(FtpStep step)
{
    return step > FtpStep::Ready;
}

FtpRefusal RefusalMeaning(FtpStep step)
{
    switch (step) {
    case FtpStep::PrintDirectory:
    case FtpStep::MakeDirectory:
    case FtpStep::MakeLevel:
    case FtpStep::DeleteTemporary:
    case FtpStep::DeleteFinal:
        return FtpRefusal::Harmless;
    case FtpStep::RenameTo:
    case FtpStep::TryDirectory:
    case FtpStep::AuthTls:
        return FtpRefusal::Fallback;
    case FtpStep::Greeting:
    case FtpStep::ProtectionBuffer:
    case FtpStep::Protection:
    case FtpStep::User:
    case FtpStep::Password:
        return FtpRefusal::EndsLogin;
    case FtpStep::ChangeDirectory:
    case FtpStep::DataPort:
    case FtpStep::Store:
    case FtpStep::Transfer:  // a refused transfer must not go on to rename a partial file
    case FtpStep::RenameFrom:
    case FtpStep::RenameFromAgain:
    case FtpStep::RenameToAgain:
        return FtpRefusal::EndsUpload;
    default:
        return FtpRefusal::Warning;
    }
}

std::string FtpArgumentProblem(std::string_view text, std::size_t maxBytes)
{
    if (HasLineBreak(text))
        return "it holds a line break";
    if (text.find('\0') != std::string_view::npos)
        return "it holds a NUL character";
    if (text.size() > maxBytes)
        return "it is longer than " + std::to_string(maxBytes) + " bytes";
    return std::string();
}

std::string FtpCommandLine(std::string_view verb, std::string_view argument,
                           std::size_t maxArgument)
{
    if (!FtpArgumentProblem(argument, maxArgument).empty())
        return std::string();
    std::string line(verb);
    line += ' ';
    line += argument;
    line += "\r\n";
    return line;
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
    const unsigned high = ReadReplyNumber(reply, &pos);
    if (!SkipToDigit(reply, &pos))
        return false;
    const unsigned low = ReadReplyNumber(reply, &pos);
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

std::string ParseFolderReply(std::string_view reply, std::size_t maxBytes)
{
    if (ReplyCodeOf(reply) != 257)
        return std::string();
    std::size_t pos = reply.find('"');
    if (pos == std::string_view::npos)
        return std::string();
    std::string folder;
    for (++pos; pos < reply.size(); ++pos) {
        const char c = reply[pos];
        if (c == '\r' || c == '\n')
            return std::string();  // no closing quote on the line
        if (c == '"') {
            if (pos + 1 >= reply.size() || reply[pos + 1] != '"')
                return folder.size() <= maxBytes ? folder : std::string();
            ++pos;  // a doubled quote stands for one
        }
        folder.push_back(c);
    }
    return std::string();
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
