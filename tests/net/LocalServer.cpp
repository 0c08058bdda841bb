/*
 * Starts a Python script as a child process joined by two pipes, takes a port number from its
 * first output line, and later ends and reaps it. A failed start leaves port_ at 0 and a reason in
 * error_. Once the child is reaped pid_ becomes -1, so Stop can be called again, as the destructor
 * does after a failed start.
 */
#include "net/LocalServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace stillwave::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kGraceMs = 2000;

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string NetScript(const std::string& name)
{
    return std::string(STILLWAVE_NET_SCRIPTS) + "/" + name;
}

LocalServer::LocalServer(const std::string& script, const std::vector<std::string>& args,
                         const std::string& stderrPath, int startTimeoutMs)
{
    // Both pipes are close-on-exec, so no other child inherits them: the input pipe then ends
    // exactly when this object closes it or this process ends.
    int pipeFds[2];
    int inputFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return;
    }
    if (::pipe2(inputFds, O_CLOEXEC) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        error_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 are not close-on-exec, so the child keeps these and loses the
    // original pipe ends at exec.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string errPath = stderrPath.empty() ? "/dev/null" : stderrPath;
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, inputFds[0], STDIN_FILENO);

    // With -u Python does not buffer its output; otherwise the port line could sit in the child's
    // buffer until the start timed out.
    std::vector<std::string> words{kPython, "-u", script};
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of words, so words must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    // The child's pipe ends are closed here as well: while this process held the write end,
    // ReadLine could not see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(inputFds[0]);
    stdoutFd_ = pipeFds[0];
    stdinFd_ = inputFds[1];
    // posix_spawn returns the error number itself, and pid_ has no defined value after a failure.
    if (rc != 0) {
        pid_ = -1;
        error_ = std::string("posix_spawn failed: ") + std::strerror(rc);
        return;
    }
    std::string line;
    if (!ReadLine(&line, startTimeoutMs)) {
        error_ = "no port line from " + script;
        Stop();
        return;
    }
    char* end = nullptr;
    const unsigned long port = std::strtoul(line.c_str(), &end, 10);
    // No digits, 0 and values above 65535 are refused; 65536 would become 0 in the 16-bit cast.
    if (end == line.c_str() || port == 0 || port > 65535) {
        error_ = "bad port line: " + line;
        Stop();
        return;
    }
    port_ = static_cast<std::uint16_t>(port);
}

LocalServer::~LocalServer()
{
    Stop();
}

bool LocalServer::ReadLine(std::string* line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered text comes first: one read of "5000\r\nready\n" yields "5000" now and "ready"
        // on the next call without polling.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line->assign(pending_, 0, end);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        if (stdoutFd_ < 0)
            return false;
        pollfd fd{stdoutFd_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, MsLeft(deadline));
        // A signal only restarts the wait; the deadline stays the same.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(stdoutFd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void LocalServer::CloseInput()
{
    if (stdinFd_ >= 0) {
        ::close(stdinFd_);
        stdinFd_ = -1;
    }
}

bool LocalServer::WaitForExit(int timeoutMs)
{
    if (pid_ <= 0)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t done = 0;
    // The child is checked before the time, so even a timeout of 0 reaps one that has already
    // ended.
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && MsLeft(deadline) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done != pid_)
        return false;
    // The system may give a reaped process number to another process, so it is forgotten here.
    pid_ = -1;
    return true;
}

void LocalServer::Stop()
{
    CloseInput();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // SIGKILL cannot be caught or ignored, so the wait after it may block without a time
        // limit.
        if (!WaitForExit(kGraceMs)) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
        stdoutFd_ = -1;
    }
}

}  // namespace stillwave::test
