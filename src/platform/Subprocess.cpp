#include "platform/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/SystemError.h"

extern char** environ;

namespace stillwave {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kNullDevice[] = "/dev/null";
constexpr int kFirstOtherFd = STDERR_FILENO + 1;
constexpr int kPaceMs = 10;  // how often a wait for the child's end looks again
// PumpReady reads at most this many times, kReadBytes each, before it lets the caller go on.
constexpr int kReadyRounds = 64;
constexpr std::size_t kReadBytes = 16384;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

Clock::time_point After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

void CloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// This process's environment with `changes` set on top, as "NAME=value" words.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes,
                                     const std::vector<std::string>& unset)
{
    std::vector<std::string> words;
    for (char** entry = environ; *entry; ++entry) {
        const std::string word = *entry;
        const std::string name = word.substr(0, word.find('='));
        if (!changes.count(name) && std::find(unset.begin(), unset.end(), name) == unset.end())
            words.push_back(word);
    }
    for (const auto& [name, value] : changes)
        words.push_back(name + "=" + value);
    return words;
}

std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (auto& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The spawn's file actions and attributes, released on every path out.
class SpawnSetup {
public:
    explicit SpawnSetup(short extraFlags)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // A child starts with no signal blocked and every signal at its default, whatever the
        // spawning thread holds back or this process ignores (SIGPIPE, say).
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK |
                                                                 POSIX_SPAWN_SETSIGDEF | extraFlags));
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Standard stream `target` is the pipe end `fd`, or the file `path` when that is not empty.
    void Stream(int target, int fd, const std::string& path, int openFlags)
    {
        if (path.empty())
            posix_spawn_file_actions_adddup2(&actions, fd, target);
        else
            posix_spawn_file_actions_addopen(&actions, target, path.c_str(), openFlags, 0600);
    }

    // Starts the program with nothing open beyond the three standard streams; 0 or an errno.
    int Spawn(pid_t* pid, const std::string& program, const std::vector<std::string>& arguments,
              char* const* environment)
    {
        posix_spawn_file_actions_addclosefrom_np(&actions, kFirstOtherFd);
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = Pointers(words);
        return ::posix_spawnp(pid, program.c_str(), &actions, &attributes, argv.data(),
                              environment);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

Subprocess::Subprocess(const std::string& program, const std::vector<std::string>& arguments,
                       const Options& options)
    : captureLimitBytes_(options.captureLimitBytes), stopGraceMs_(options.stopGraceMs)
{
    int inFds[2] = {-1, -1};
    int outFds[2] = {-1, -1};
    int errFds[2] = {-1, -1};
    const auto closeAll = [&] {
        for (int* fd : {&inFds[0], &inFds[1], &outFds[0], &outFds[1], &errFds[0], &errFds[1]})
            CloseFd(*fd);
    };
    // Every end is close-on-exec here; the spawn's dup2 gives the child its copies without it.
    if ((options.input == Input::Pipe && ::pipe2(inFds, O_CLOEXEC) != 0) ||
        (options.stdoutPath.empty() && ::pipe2(outFds, O_CLOEXEC) != 0) ||
        (options.stderrPath.empty() && ::pipe2(errFds, O_CLOEXEC) != 0)) {
        error_ = "pipe failed: " + SystemErrorText(errno);
        closeAll();
        return;
    }

    SpawnSetup setup(0);
    setup.Stream(STDIN_FILENO, inFds[0], options.input == Input::Pipe ? std::string() : kNullDevice,
                 O_RDONLY);
    setup.Stream(STDOUT_FILENO, outFds[1], options.stdoutPath, O_WRONLY | O_CREAT | O_APPEND);
    setup.Stream(STDERR_FILENO, errFds[1], options.stderrPath, O_WRONLY | O_CREAT | O_APPEND);
    std::vector<std::string> environment = Environment(options.environment, options.unset);
    std::vector<char*> envp = Pointers(environment);
    const int rc = setup.Spawn(&pid_, program, arguments, envp.data());

    CloseFd(inFds[0]);
    CloseFd(outFds[1]);
    CloseFd(errFds[1]);
    if (rc != 0) {
        pid_ = -1;
        error_ = "cannot start " + program + ": " + SystemErrorText(rc);
        closeAll();
        return;
    }
    stdinFd_ = inFds[1];
    stdoutFd_ = outFds[0];
    stderrFd_ = errFds[0];
    started_ = true;
}

Subprocess::~Subprocess()
{
    Stop();
}

int Subprocess::Pump(int timeoutMs)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {stdoutFd_, stderrFd_}) {
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (count == 0)
        return -1;
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready <= 0)
        return 0;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        const bool isOutput = fds[i].fd == stdoutFd_;
        int& fd = isOutput ? stdoutFd_ : stderrFd_;
        std::string& into = isOutput ? output_ : errorOutput_;
        char buffer[kReadBytes];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            const std::size_t room =
                into.size() < captureLimitBytes_ ? captureLimitBytes_ - into.size() : 0;
            into.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        } else if (got == 0 || errno != EINTR) {
            CloseFd(fd);
        }
    }
    return ready;
}

void Subprocess::PumpReady()
{
    for (int round = 0; round < kReadyRounds && Pump(0) > 0; ++round) {
    }
}

bool Subprocess::Reap(bool block)
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0 || (done < 0 && errno != ECHILD))
        return false;
    pid_ = -1;
    // ECHILD: someone else reaped it (SIGCHLD ignored); how it ended is not known.
    exited_ = done > 0 && WIFEXITED(status);
    exitCode_ = exited_ ? WEXITSTATUS(status) : -1;
    termSignal_ = done > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

bool Subprocess::Poll()
{
    PumpReady();
    if (!Reap(false))
        return false;
    PumpReady();
    return true;
}

bool Subprocess::WaitForExit(int timeoutMs)
{
    const auto deadline = After(timeoutMs);
    while (!Reap(false)) {
        const int left = MsLeft(deadline);
        if (left == 0)
            return false;
        // A grandchild may hold the pipes open after the child is gone, so they only pace the
        // wait; the end of the child is what counts.
        if (Pump(std::min(left, kPaceMs)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kPaceMs)));
    }
    PumpReady();
    return true;
}

void Subprocess::Stop()
{
    CloseInput();
    if (pid_ > 0) {
        Signal(SIGTERM);
        if (!WaitForExit(stopGraceMs_)) {
            Signal(SIGKILL);
            Reap(true);
        }
    }
    CloseFd(stdoutFd_);
    CloseFd(stderrFd_);
}

bool Subprocess::Signal(int signalNumber)
{
    return pid_ > 0 && ::kill(pid_, signalNumber) == 0;
}

bool Subprocess::ReadLine(std::string* line, int timeoutMs)
{
    const auto deadline = After(timeoutMs);
    for (;;) {
        const std::size_t end = output_.find('\n', outputRead_);
        if (end != std::string::npos) {
            line->assign(output_, outputRead_, end - outputRead_);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            outputRead_ = end + 1;
            return true;
        }
        if (stdoutFd_ < 0 || MsLeft(deadline) == 0 || Pump(MsLeft(deadline)) < 0)
            return false;
    }
}

bool Subprocess::WaitForOutput(const std::string& text, int timeoutMs)
{
    const auto deadline = After(timeoutMs);
    while (output_.find(text) == std::string::npos) {
        if (stdoutFd_ < 0 || MsLeft(deadline) == 0 || Pump(MsLeft(deadline)) < 0)
            return false;
    }
    return true;
}

const std::string& Subprocess::Output()
{
    PumpReady();
    return output_;
}

const std::string& Subprocess::ErrorOutput()
{
    PumpReady();
    return errorOutput_;
}

bool Subprocess::WriteInput(const std::string& text)
{
    // A child that ended without reading must not end this process with SIGPIPE: the signal is
    // held back on this thread for the write and taken off again if it came.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    std::size_t written = 0;
    bool ok = stdinFd_ >= 0;
    while (ok && written < text.size()) {
        const ssize_t count = ::write(stdinFd_, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        ok = count > 0;
        if (ok)
            written += static_cast<std::size_t>(count);
    }
    const timespec noWait = {0, 0};
    if (!ok && errno == EPIPE)
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return ok;
}

void Subprocess::CloseInput()
{
    CloseFd(stdinFd_);
}

Subprocess::Result Subprocess::Run(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const Options& options, int timeoutMs)
{
    Result result;
    Subprocess child(program, arguments, options);
    if (!child.Started()) {
        result.error = child.Error();
        return result;
    }
    child.CloseInput();
    result.finished = child.WaitForExit(timeoutMs);
    if (!result.finished)
        child.Stop();
    result.exitCode = result.finished && child.ExitedNormally() ? child.ExitCode() : -1;
    result.output = child.Output();
    result.errorOutput = child.ErrorOutput();
    return result;
}

bool Subprocess::StartDetached(const std::string& program,
                               const std::vector<std::string>& arguments, std::string* error)
{
    SpawnSetup setup(POSIX_SPAWN_SETSID);
    setup.Stream(STDIN_FILENO, -1, kNullDevice, O_RDONLY);
    setup.Stream(STDOUT_FILENO, -1, kNullDevice, O_WRONLY);
    setup.Stream(STDERR_FILENO, -1, kNullDevice, O_WRONLY);
    pid_t pid = -1;
    const int rc = setup.Spawn(&pid, program, arguments, environ);
    if (rc != 0) {
        if (error)
            *error = "cannot start " + program + ": " + SystemErrorText(rc);
        return false;
    }
    // The reaper touches nothing but the number, so it may outlive everything else here; at
    // the end of this process it simply ends with it and the child is handed to init.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child still runs, and lingers as a zombie once it ends.
    }
    return true;
}

}  // namespace stillwave
