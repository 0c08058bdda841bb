#pragma once

#include <cstring>
#include <string>

namespace stillwave {

// The system's text for an errno value ("No space left on device"), safe on any thread.
inline std::string SystemErrorText(int error)
{
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? text : "Unknown error";
}

}  // namespace stillwave
