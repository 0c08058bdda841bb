#pragma once

#include <cstddef>
#include <string_view>

namespace stillwave {

// Letter case of ASCII only: A-Z and a-z match, every other byte (UTF-8 sequences included)
// stands for itself. Keys, names, extensions and protocol words compare this way, so the
// process locale never changes what matches.

constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

}  // namespace stillwave
