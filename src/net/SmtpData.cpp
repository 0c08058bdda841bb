#include "net/SmtpData.h"

namespace stillwave {

std::string DotStuffMessage(std::string_view message)
{
    message = message.substr(0, message.find('\0'));
    std::string data;
    data.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    char previous = '\0';
    for (char c : message) {
        if (static_cast<unsigned char>(c) >= 0x80)
            continue;
        if (c == '.' && lineStart)
            data.push_back('.');
        data.push_back(c);
        lineStart = previous == '\r' && c == '\n';
        previous = c;
    }
    data.append("\r\n.\r\n");
    return data;
}

}  // namespace stillwave
