#include "platform/Subprocess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "support/SessionRecorder.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

constexpr int kWaitMs = 20000;

Subprocess::Result RunShell(const std::string& script, const Subprocess::Options& options = {})
{
    return Subprocess::Run("/bin/sh", {"-c", script}, options, kWaitMs);
}

// Every argument arrives as one word, whatever it holds, since no shell reads the list; the
// environment is this process's with the changes on top.
TEST(SubprocessTest, ArgumentsAndEnvironmentReachTheChildAsGiven)
{
    const std::vector<std::string> words{"two words", "'quoted'", "$HOME", "a;b", "*", ""};
    std::vector<std::string> arguments{"%s|\\n"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const Subprocess::Result printed = Subprocess::Run("printf", arguments, {}, kWaitMs);
    ASSERT_TRUE(printed.finished) << printed.error;
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.output, "two words|\n'quoted'|\n$HOME|\na;b|\n*|\n|\n");

    ::setenv("STILLWAVE_SUBPROCESS_GONE", "1", 1);
    Subprocess::Options options;
    options.environment["LC_ALL"] = "C";
    options.environment["STILLWAVE_SUBPROCESS_SET"] = "a b=c";
    options.unset = {"STILLWAVE_SUBPROCESS_GONE"};
    const Subprocess::Result env = Subprocess::Run("env", {}, options, kWaitMs);
    ::unsetenv("STILLWAVE_SUBPROCESS_GONE");
    EXPECT_NE(env.output.find("\nLC_ALL=C\n"), std::string::npos);
    EXPECT_NE(env.output.find("\nSTILLWAVE_SUBPROCESS_SET=a b=c\n"), std::string::npos);
    EXPECT_EQ(env.output.find("STILLWAVE_SUBPROCESS_GONE"), std::string::npos);
    EXPECT_NE(env.output.find("\nPATH="), std::string::npos);
}

// The child has its three standard streams and nothing else, even a descriptor opened here
// without close-on-exec; it starts with no signal held back or ignored, whatever this thread
// does; standard input is /dev/null unless asked for as a pipe; its standard error is its own
// stream.
TEST(SubprocessTest, ChildGetsOnlyItsStandardStreamsAndAFreshSignalState)
{
    FileDescriptor leaky(::open("/dev/null", O_RDONLY));  // no O_CLOEXEC
    ASSERT_GE(leaky.Get(), 0);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    ::sigaction(SIGUSR2, &ignore, &before);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, &usr1, &mask);

    // The shell's own descriptors, listed by a child that writes straight to the shell's output.
    const Subprocess::Result result = RunShell(
        "ls /proc/$$/fd; readlink /proc/$$/fd/0;"
        "sed -n 's/^Sig\\(Blk\\|Ign\\):\\t//p' /proc/$$/status; echo oops >&2");
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGUSR2, &before, nullptr);

    ASSERT_TRUE(result.finished) << result.error;
    std::istringstream lines(result.output);
    std::string descriptors;
    std::string line;
    while (std::getline(lines, line) && line != "/dev/null")
        descriptors += line + " ";
    EXPECT_EQ(descriptors, "0 1 2 ");
    EXPECT_EQ(line, "/dev/null");  // standard input
    std::string blocked;
    std::string ignored;
    lines >> blocked >> ignored;
    // Signals 1 to 31; the C library keeps its own real-time signals ignored in a spawned child.
    constexpr unsigned long long kStandardSignals = (1ull << 31) - 1;
    EXPECT_EQ(std::stoull(blocked, nullptr, 16) & kStandardSignals, 0u) << blocked;
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & kStandardSignals, 0u) << ignored;
    EXPECT_EQ(result.errorOutput, "oops\n");
}

// Standard input as a pipe feeds the child; Poll never waits for it, and reaps it once it ended.
TEST(SubprocessTest, PollDoesNotWaitAndReapsOnceTheChildEnded)
{
    Subprocess::Options options;
    options.input = Subprocess::Input::Pipe;
    Subprocess child("cat", {}, options);
    ASSERT_TRUE(child.Started()) << child.Error();
    EXPECT_FALSE(child.Poll());  // cat waits for its input
    EXPECT_TRUE(child.Running());
    ASSERT_TRUE(child.WriteInput("line\n"));
    child.CloseInput();
    ASSERT_TRUE(test::WaitUntil([&] { return child.Poll(); }, kWaitMs));
    EXPECT_FALSE(child.Running());
    EXPECT_TRUE(child.ExitedNormally());
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(child.Output(), "line\n");
    EXPECT_FALSE(child.WriteInput("late\n"));
}

// Output beyond the bound is read and dropped: the child is never held by a full pipe.
TEST(SubprocessTest, CapturedOutputIsBoundedWithoutBlockingTheChild)
{
    Subprocess::Options options;
    options.captureLimitBytes = 1000;
    const Subprocess::Result result =
        RunShell("head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; exit 3", options);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output.size(), 1000u);
    EXPECT_EQ(result.errorOutput.size(), 1000u);
}

// Stop ends a child with SIGTERM, or with SIGKILL when it ignores that, and reaps it: nothing
// is left of it, not even a zombie. A run past its deadline is not finished.
TEST(SubprocessTest, StopEndsAndReapsAChildThatIgnoresSigterm)
{
    struct Case {
        const char* script;
        int endedBy;
    };
    for (const Case& c : {Case{"echo ready; exec sleep 60", SIGTERM},
                          Case{"trap '' TERM; echo ready; exec sleep 60", SIGKILL}}) {
        SCOPED_TRACE(c.script);
        Subprocess::Options options;
        options.stopGraceMs = 200;
        Subprocess child("/bin/sh", {"-c", c.script}, options);
        ASSERT_TRUE(child.Started()) << child.Error();
        const pid_t pid = child.Pid();
        ASSERT_TRUE(child.WaitForOutput("ready\n", kWaitMs));
        EXPECT_FALSE(child.Poll());
        child.Stop();
        EXPECT_FALSE(child.Running());
        EXPECT_FALSE(child.ExitedNormally());
        EXPECT_EQ(child.TermSignal(), c.endedBy);
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    Subprocess::Options options;
    options.stopGraceMs = 200;
    const Subprocess::Result late = Subprocess::Run("sleep", {"60"}, options, 50);
    EXPECT_FALSE(late.finished);
    EXPECT_EQ(late.exitCode, -1);
    EXPECT_EQ(late.error, "");
}

TEST(SubprocessTest, AProgramThatIsNotThereIsNotStarted)
{
    test::TempDir dir;
    Subprocess child(dir.File("absent"), {}, {});
    EXPECT_FALSE(child.Started());
    EXPECT_FALSE(child.Running());
    EXPECT_NE(child.Error().find("absent"), std::string::npos) << child.Error();

    const Subprocess::Result result = Subprocess::Run("stillwave-no-such-program", {}, {}, kWaitMs);
    EXPECT_FALSE(result.finished);
    EXPECT_NE(result.error, "");
    std::string error;
    EXPECT_FALSE(Subprocess::StartDetached(dir.File("absent"), {}, &error));
    EXPECT_NE(error, "");
}

// A detached program runs in a session of its own, and is reaped when it ends without anyone
// waiting for it: its process entry goes away.
TEST(SubprocessTest, DetachedProgramHasItsOwnSessionAndIsReaped)
{
    test::TempDir dir;
    const std::string record = dir.File("record");
    std::string error;
    ASSERT_TRUE(Subprocess::StartDetached(
        "/bin/sh", {"-c", test::SessionRecorderScript(record)}, &error))
        << error;
    EXPECT_TRUE(test::LedItsOwnSessionAndWasReaped(record, kWaitMs));
}

}  // namespace
}  // namespace stillwave
