#include "publish/UploadStatus.h"

#include <cstdio>

namespace stillwave {

std::string CountdownText(std::uint32_t seconds)
{
    char text[96];
    const unsigned long s = seconds;
    if (s == 1)
        return "Update in 1 second";
    if (s < 60)
        std::snprintf(text, sizeof text, "Update in %lu seconds", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "Update in %lu minute(s) %lu second(s)", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "Update in %lu hour(s) %lu minute(s) %lu second(s)",
                      s / 3600, (s / 60) % 60, s % 60);
    return text;
}

}  // namespace stillwave
