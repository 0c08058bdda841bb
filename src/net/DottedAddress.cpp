#include "net/DottedAddress.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace stillwave {
namespace {

constexpr std::size_t kMaxScan = 260;

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Copies the digits and periods of the address part (up to a colon) into `work`; false when the
// text cannot be a dotted address.
bool CollectDigits(std::string_view text, std::string* work)
{
    int run = 0;
    int separators = 0;
    for (unsigned char c : text) {
        if (c == ':' || separators == 4)
            break;
        if (IsDigit(c)) {
            work->push_back(static_cast<char>(c));
            if (++run > 3)
                return false;
        } else if (c == '.') {
            work->push_back('.');
            if (run > 0) {
                ++separators;
                run = 0;
            }
        } else if (c > 0x20 && c <= 0x7E) {
            return false;
        }
    }
    return separators == 3 && !work->empty();
}

// Reads a decimal number at `pos` (0 when there is no digit there) and moves past it.
unsigned ReadNumber(const std::string& text, std::size_t* pos)
{
    unsigned value = 0;
    while (*pos < text.size() && IsDigit(static_cast<unsigned char>(text[*pos]))) {
        value = value * 10 + static_cast<unsigned>(text[*pos] - '0');
        ++*pos;
    }
    return value;
}

bool SkipToDigit(const std::string& text, std::size_t* pos)
{
    while (*pos < text.size() && !IsDigit(static_cast<unsigned char>(text[*pos])))
        ++*pos;
    return *pos < text.size();
}

std::uint16_t PortAfterColon(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return 0;
    unsigned long value = 0;
    for (std::size_t i = colon + 1; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > 0xFFFF)
            return 0;  // not a port: treated as none
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

bool ParseDottedAddress(std::string_view text, std::uint32_t* address, std::uint16_t* port)
{
    text = text.substr(0, std::min(text.size(), kMaxScan));
    std::string work;
    if (!CollectDigits(text, &work))
        return false;
    unsigned char bytes[4];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !SkipToDigit(work, &pos))
            return false;
        bytes[i] = static_cast<unsigned char>(ReadNumber(work, &pos) & 0xFF);
    }
    if (address)
        std::memcpy(address, bytes, sizeof bytes);
    if (port)
        *port = PortAfterColon(text);
    return true;
}

}  // namespace stillwave
