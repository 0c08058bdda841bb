#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace stillwave::test {

// Another program a test runs, started with posix_spawn. QProcess's fork aborts the
// ThreadSanitizer runtime, posix_spawn does not, so every build runs these tests.
//
// The child's standard output and standard error are pipes read through this object (or its
// standard error goes to a file); its standard input is a pipe only this object holds open, so a
// child that watches it ends with the test process even when no destructor runs. Every pipe is
// close-on-exec: no other child inherits one. The destructor kills and reaps a child still
// running.
class ChildProcess {
public:
    struct Options {
        // Variables set (or replaced) on top of this process's environment.
        std::map<std::string, std::string> environment;
        // Variables taken out of the environment (a program run with no display, say).
        std::vector<std::string> unset;
        // Empty: standard error is a pipe read with ReadError. Otherwise the file it is appended to.
        std::string stderrPath;
    };

    static constexpr int kGraceMs = 2000;

    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const Options& options);
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
        : ChildProcess(program, arguments, Options())
    {
    }
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return started_; }
    // Why the start failed (empty when it did not).
    const std::string& Error() const { return error_; }
    pid_t Pid() const { return pid_; }

    // The next line of standard output without its line end; false after `timeoutMs` or at the
    // end of the output.
    bool ReadLine(std::string* line, int timeoutMs);
    // Reads standard output until `text` has been seen (true) or `timeoutMs` has passed.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Everything read from standard output / standard error so far, and whatever is ready now.
    const std::string& Output();
    const std::string& ErrorOutput();

    // Sends a signal to a running child; false when it has already been reaped.
    bool Signal(int signalNumber);
    // Writes to the child's standard input; false when it is closed or the child is gone.
    bool WriteInput(const std::string& text);
    // Closes the child's standard input.
    void CloseInput();
    // Waits up to `timeoutMs` for the child to end, reading its output meanwhile so a chatty
    // child cannot block on a full pipe; true when it ended (and was reaped).
    bool WaitForExit(int timeoutMs);
    // Ends the child now (input closed, SIGTERM, SIGKILL after kGraceMs) and reaps it.
    void Stop();

    bool Running() const { return pid_ > 0; }
    // After WaitForExit: whether the child exited by itself, its exit code, or the signal that
    // ended it.
    bool ExitedNormally() const { return exited_; }
    int ExitCode() const { return exitCode_; }
    int TermSignal() const { return termSignal_; }

private:
    // Moves what is ready on the pipes into the buffers, waiting up to `timeoutMs` for something;
    // false when neither pipe is open any more.
    bool Pump(int timeoutMs);
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool started_ = false;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string output_;
    std::size_t outputRead_ = 0;  // how much of output_ ReadLine has handed out
    std::string errorOutput_;
    std::string error_;
    bool exited_ = false;
    int exitCode_ = -1;
    int termSignal_ = 0;
};

// What a program that runs to its end printed and how it ended.
struct RunResult {
    bool finished = false;  // ended by itself within the time given
    int exitCode = -1;      // -1 unless it exited normally
    std::string output;
    std::string errorOutput;
    std::string error;  // why it could not be started
};

// Runs a program to its end, killing it after `timeoutMs`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     int timeoutMs);

}  // namespace stillwave::test
