#include "net/SmtpData.h"

#include "net/MimeText.h"

namespace stillwave {

std::string DotStuffMessage(std::string_view message)
{
    message = message.substr(0, message.find('\0'));
    std::string sevenBit;
    sevenBit.reserve(message.size());
    for (char c : message) {
        if (static_cast<unsigned char>(c) < 0x80)
            sevenBit.push_back(c);
    }
    // Line ends first: a "." after a bare LF starts a line for a lenient server, which would
    // take a lone "." there as the end of the message.
    const std::string lines = WithCrlfLineEnds(sevenBit);
    std::string data;
    data.reserve(lines.size() + lines.size() / 64 + 8);
    bool lineStart = true;
    for (char c : lines) {
        if (c == '.' && lineStart)
            data.push_back('.');
        data.push_back(c);
        lineStart = c == '\n';
    }
    data.append("\r\n.\r\n");
    return data;
}

}  // namespace stillwave
