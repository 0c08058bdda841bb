#include "publish/UploadStatus.h"

#include <cstdio>
#include <ctime>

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

std::string UploadOutcomeText(const UploadOutcome& outcome)
{
    std::tm local{};
    char clock[16] = "--:--:--";
    if (localtime_r(&outcome.at, &local))
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    if (outcome.result == UploadOutcome::Result::Ok)
        return std::string("Last upload ") + clock + " OK";
    std::string text = std::string("Last upload failed ") + clock;
    if (!outcome.reason.empty())
        text += ": " + outcome.reason;
    return text;
}

}  // namespace stillwave
