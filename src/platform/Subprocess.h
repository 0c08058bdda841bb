#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stillwave {

// Another program this one runs, started with posix_spawn from an argument list, never through a
// shell. (A fork of a threaded process aborts the ThreadSanitizer runtime, posix_spawn does not,
// so every build runs the same code.)
//
// The child gets only the descriptors named here: standard input is /dev/null or a pipe that only
// this object holds; standard output and standard error are pipes read through this object, up
// to a bound, or files they are appended to; every other descriptor is closed in the child, so
// no socket, lock or pipe of this process leaks into it. The destructor stops a child still
// running and reaps it. One thread at a time may use an object.
class Subprocess {
public:
    enum class Input : std::uint8_t { Null, Pipe };

    struct Options {
        // Variables set (or replaced) on top of this process's environment.
        std::map<std::string, std::string> environment;
        // Variables taken out of the environment.
        std::vector<std::string> unset;
        Input input = Input::Null;
        // Empty: a pipe read through this object. Otherwise the file the stream is appended to
        // ("/dev/null" drops it).
        std::string stdoutPath;
        std::string stderrPath;
        // The most bytes kept of each captured stream. The rest is still read, and dropped, so a
        // chatty child never blocks on a full pipe.
        std::size_t captureLimitBytes = std::size_t{1} << 20;
        // How long Stop waits after SIGTERM before it sends SIGKILL.
        int stopGraceMs = 2000;
    };

    // What a program run to its end printed and how it ended.
    struct Result {
        bool finished = false;  // ended by itself within the time given
        int exitCode = -1;      // -1 unless it exited normally
        std::string output;
        std::string errorOutput;
        std::string error;  // why it could not be started (empty when it was)
    };

    // `program` is looked up on PATH unless it holds a "/".
    Subprocess(const std::string& program, const std::vector<std::string>& arguments,
               const Options& options);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool Started() const { return started_; }
    // Why the start failed (empty when it did not).
    const std::string& Error() const { return error_; }
    pid_t Pid() const { return pid_; }
    // Started and not reaped yet.
    bool Running() const { return pid_ > 0; }

    // Never blocks: takes in what the pipes hold and reaps the child when it has ended. True
    // once it has been reaped.
    bool Poll();
    // Waits up to `timeoutMs` for the child to end, reading its output meanwhile; true when it
    // ended (and was reaped).
    bool WaitForExit(int timeoutMs);
    // Ends the child now (input closed, SIGTERM, SIGKILL after the grace time) and reaps it.
    void Stop();
    // Sends a signal to a running child; false when it has already been reaped.
    bool Signal(int signalNumber);

    // The next line of standard output without its line end; false after `timeoutMs` or at the
    // end of the output.
    bool ReadLine(std::string* line, int timeoutMs);
    // Reads standard output until `text` has been seen (true) or `timeoutMs` has passed.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Everything captured from standard output / standard error so far, and whatever is ready.
    const std::string& Output();
    const std::string& ErrorOutput();

    // Writes to the child's standard input pipe; false when it is closed or the child is gone.
    bool WriteInput(const std::string& text);
    void CloseInput();

    // After the child was reaped: whether it exited by itself, its exit code, or the signal
    // that ended it.
    bool ExitedNormally() const { return exited_; }
    int ExitCode() const { return exitCode_; }
    int TermSignal() const { return termSignal_; }

    // Runs a program with standard input closed to its end, stopping it after `timeoutMs`.
    static Result Run(const std::string& program, const std::vector<std::string>& arguments,
                      const Options& options, int timeoutMs);

    // Starts a program that lives on by itself (a desktop tool the user opened): in a session of
    // its own, standard streams on /dev/null. It is reaped by a thread of its own whenever it
    // ends, so it never lingers as a zombie, and this process never waits for it.
    static bool StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                              std::string* error);

private:
    // Moves what is ready on the pipes into the buffers, waiting up to `timeoutMs` for something:
    // how many pipes had something (0 after the wait), -1 when neither is open any more.
    int Pump(int timeoutMs);
    // Takes in what is ready now, a bounded amount so that a child writing without end cannot
    // hold the caller.
    void PumpReady();
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool started_ = false;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::size_t captureLimitBytes_;
    int stopGraceMs_;
    std::string output_;
    std::size_t outputRead_ = 0;  // how much of output_ ReadLine has handed out
    std::string errorOutput_;
    std::string error_;
    bool exited_ = false;
    int exitCode_ = -1;
    int termSignal_ = 0;
};

}  // namespace stillwave
