#include "net/MimeAddress.h"

namespace stillwave {

namespace {

// RFC 5322's atext and the dot. A narrower set would cut an address short at a character it
// does not know ("ops+cam@example.net" would go to "cam@example.net"): mail to someone else.
bool IsAddressCharacter(char c)
{
    constexpr std::string_view kSymbols = "!#$%&'*+-/=?^_`{|}~.";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSymbols.find(c) != std::string_view::npos;
}

}  // namespace

bool NextAddress(std::string_view text, MailAddress* address)
{
    const std::string_view window = text.substr(0, kAddressScanLimit);
    const std::size_t at = window.find('@');
    if (at == std::string_view::npos)
        return false;
    std::size_t begin = at;
    while (begin > 0 && IsAddressCharacter(window[begin - 1]))
        --begin;
    std::size_t end = at + 1;
    while (end < window.size() && IsAddressCharacter(window[end]))
        ++end;
    if (begin == at || end == at + 1 || at - begin > kMaxLocalPartLength ||
        end - at - 1 > kMaxDomainLength)
        return false;
    if (address != nullptr) {
        address->local.assign(window.substr(begin, at - begin));
        address->domain.assign(window.substr(at + 1, end - at - 1));
        address->end = end;
    }
    return true;
}

std::string FormatAddressList(std::string_view text, std::string_view separator)
{
    std::string list;
    MailAddress address;
    std::size_t position = 0;
    while (position < text.size() && NextAddress(text.substr(position), &address)) {
        if (!list.empty())
            list.append(separator);
        list.append("<").append(address.local).append("@").append(address.domain).append(">");
        position += address.end;
    }
    return list;
}

std::size_t FirstAddress(std::string* out, std::string_view text, char open, char close)
{
    MailAddress address;
    if (!NextAddress(text, &address)) {
        if (out != nullptr)
            out->clear();
        return 0;
    }
    if (out != nullptr) {
        out->clear();
        out->push_back(open);
        out->append(address.local).append("@").append(address.domain);
        out->push_back(close);
    }
    return address.end;
}

}  // namespace stillwave
