#include "net/MimeBoundary.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/TickCount.h"
#include "platform/Md5.h"

namespace stillwave {

namespace {

BoundaryCounter& ProcessCounter()
{
    static BoundaryCounter counter;
    return counter;
}

void Feed32(Md5& digest, std::uint64_t value)
{
    const auto low = static_cast<std::uint32_t>(value);
    digest.Update(&low, sizeof low);
}

// The local date and time as eight 16-bit fields: year, month, weekday, day, hour, minute,
// second, milliseconds.
void FeedLocalTime(Md5& digest, const std::tm& local)
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    const std::uint16_t record[8] = {
        static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
        static_cast<std::uint16_t>(local.tm_wday),        static_cast<std::uint16_t>(local.tm_mday),
        static_cast<std::uint16_t>(local.tm_hour),        static_cast<std::uint16_t>(local.tm_min),
        static_cast<std::uint16_t>(local.tm_sec),         static_cast<std::uint16_t>(ms)};
    digest.Update(record, sizeof record);
}

void FeedNames(Md5& digest)
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        digest.Update(std::string_view(host, strnlen(host, sizeof host)));

    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> scratch(4096);
    if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr)
        digest.Update(found->pw_name);

    utsname system{};
    if (uname(&system) == 0) {
        for (const char* field : {system.sysname, system.release, system.version, system.machine})
            digest.Update(field);
    }
}

}  // namespace

std::string FormatBoundary(std::uint32_t counter, const std::tm& local,
                           const std::array<std::uint32_t, 4>& words)
{
    const unsigned long year = static_cast<unsigned long>(local.tm_year + 1900);
    const unsigned long date =
        ((year % 16) * 16 + static_cast<unsigned long>(local.tm_mon + 1)) * 256 +
        static_cast<unsigned long>(local.tm_mday);
    char text[96];
    std::snprintf(text, sizeof text, "----_=_NextPart_%03lX_%04lX_%08lX.%08lX.%08lX%08lX",
                  static_cast<unsigned long>(counter), date, static_cast<unsigned long>(words[0]),
                  static_cast<unsigned long>(words[1]), static_cast<unsigned long>(words[2]),
                  static_cast<unsigned long>(words[3]));
    return text;
}

std::array<std::uint32_t, 4> BoundaryDigestWords(const std::tm& local)
{
    Md5 digest;
    digest.Update("Mime (October 4, 2002)");
    Feed32(digest, static_cast<std::uint64_t>(getpid()));
    Feed32(digest, static_cast<std::uint64_t>(gettid()));
    {
        const auto block = std::make_unique<std::uint8_t[]>(16);
        Feed32(digest, reinterpret_cast<std::uintptr_t>(&digest) ^
                           reinterpret_cast<std::uintptr_t>(block.get()));
    }
    Feed32(digest, TickCountMs());
    FeedLocalTime(digest, local);
    const auto fine = std::chrono::steady_clock::now().time_since_epoch().count();
    digest.Update(&fine, sizeof fine);
    FeedNames(digest);
    return digest.State();
}

std::string MakeBoundary(const std::tm& local)
{
    return FormatBoundary(ProcessCounter().Next(), local, BoundaryDigestWords(local));
}

}  // namespace stillwave
