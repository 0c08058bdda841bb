#pragma once

namespace stillwave::test {

// ThreadSanitizer's runtime aborts in its fork handler when QProcess starts a child (a vfork-style
// clone), so tests that run other programs skip themselves in that build; the normal and ASan
// builds run them.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kCanStartChildProcesses = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kCanStartChildProcesses = false;
#else
inline constexpr bool kCanStartChildProcesses = true;
#endif
#else
inline constexpr bool kCanStartChildProcesses = true;
#endif

}  // namespace stillwave::test

#define STILLWAVE_SKIP_WITHOUT_CHILD_PROCESSES()                                            \
    do {                                                                                   \
        if (!::stillwave::test::kCanStartChildProcesses)                                   \
            GTEST_SKIP() << "starting other programs is not supported under ThreadSanitizer"; \
    } while (false)
