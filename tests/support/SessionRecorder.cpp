#include "support/SessionRecorder.h"

#include <sys/types.h>
#include <unistd.h>

#include <sstream>

#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave::test {

std::string SessionRecorderScript(const std::string& record)
{
    // Fields 1 and 6 of /proc/PID/stat: the process number and its session.
    return "#!/bin/sh\ncut -d' ' -f1,6 /proc/$$/stat > '" + record + ".part' && mv '" + record +
           ".part' '" + record + "'\n";
}

::testing::AssertionResult LedItsOwnSessionAndWasReaped(const std::string& record, int timeoutMs)
{
    if (!WaitUntil([&] { return ::access(record.c_str(), F_OK) == 0; }, timeoutMs))
        return ::testing::AssertionFailure() << "the program did not run";
    std::istringstream fields(ReadFile(record));
    pid_t pid = 0;
    pid_t session = 0;
    fields >> pid >> session;
    if (pid <= 0 || session != pid)
        return ::testing::AssertionFailure() << "process " << pid << " in session " << session;
    const std::string entry = "/proc/" + std::to_string(pid);
    if (!WaitUntil([&] { return ::access(entry.c_str(), F_OK) != 0; }, timeoutMs))
        return ::testing::AssertionFailure() << "process " << pid << " was not reaped";
    return ::testing::AssertionSuccess();
}

}  // namespace stillwave::test
