#pragma once

#include <gtest/gtest.h>

#include <string>

namespace stillwave::test {

// A stand-in for a program that is started to live on by itself: a shell script that writes its
// process number and session into `record` (whole, through a rename) and ends.
std::string SessionRecorderScript(const std::string& record);

// Waits up to `timeoutMs` for that record; success when the program led a session of its own
// and was then reaped (its process entry, a zombie's too, is gone).
::testing::AssertionResult LedItsOwnSessionAndWasReaped(const std::string& record, int timeoutMs);

}  // namespace stillwave::test
