#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace stillwave::test {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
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

// Appends what one ready pipe holds; closes it at its end.
void Drain(int& fd, std::string& into)
{
    char buffer[8192];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        into.append(buffer, static_cast<std::size_t>(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        CloseFd(fd);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Options& options)
{
    int outFds[2] = {-1, -1};
    int errFds[2] = {-1, -1};
    int inFds[2] = {-1, -1};
    const bool errToPipe = options.stderrPath.empty();
    if (::pipe2(outFds, O_CLOEXEC) != 0 || ::pipe2(inFds, O_CLOEXEC) != 0 ||
        (errToPipe && ::pipe2(errFds, O_CLOEXEC) != 0)) {
        error_ = std::string("pipe failed: ") + std::strerror(errno);
        for (int fd : {outFds[0], outFds[1], inFds[0], inFds[1], errFds[0], errFds[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], STDOUT_FILENO);
    if (errToPipe)
        posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);

    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = Environment(options.environment, options.unset);
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(environment);
    const int rc = ::posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    ::close(inFds[0]);
    ::close(outFds[1]);
    if (errToPipe)
        ::close(errFds[1]);
    stdinFd_ = inFds[1];
    stdoutFd_ = outFds[0];
    stderrFd_ = errFds[0];
    if (rc != 0) {
        pid_ = -1;
        error_ = "cannot start " + program + ": " + std::strerror(rc);
        CloseInput();
        CloseFd(stdoutFd_);
        CloseFd(stderrFd_);
        return;
    }
    started_ = true;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Pump(int timeoutMs)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {stdoutFd_, stderrFd_}) {
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    }
    if (count == 0)
        return false;
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready <= 0)
        return true;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0)
            continue;
        if (fds[i].fd == stdoutFd_)
            Drain(stdoutFd_, output_);
        else
            Drain(stderrFd_, errorOutput_);
    }
    return true;
}

bool ChildProcess::ReadLine(std::string* line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t end = output_.find('\n', outputRead_);
        if (end != std::string::npos) {
            line->assign(output_, outputRead_, end - outputRead_);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            outputRead_ = end + 1;
            return true;
        }
        if (stdoutFd_ < 0 || MsLeft(deadline) == 0 || !Pump(MsLeft(deadline)))
            return false;
    }
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
        if (stdoutFd_ < 0 || MsLeft(deadline) == 0 || !Pump(MsLeft(deadline)))
            return false;
    }
    return true;
}

const std::string& ChildProcess::Output()
{
    while (stdoutFd_ >= 0 || stderrFd_ >= 0) {
        const std::size_t before = output_.size() + errorOutput_.size();
        Pump(0);
        if (output_.size() + errorOutput_.size() == before)
            break;
    }
    return output_;
}

const std::string& ChildProcess::ErrorOutput()
{
    Output();
    return errorOutput_;
}

bool ChildProcess::Signal(int signalNumber)
{
    return pid_ > 0 && ::kill(pid_, signalNumber) == 0;
}

bool ChildProcess::WriteInput(const std::string& text)
{
    // A child that ended without reading must not end the test with SIGPIPE: the signal is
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

void ChildProcess::CloseInput()
{
    CloseFd(stdinFd_);
}

bool ChildProcess::Reap(bool block)
{
    if (pid_ <= 0)
        return true;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done != pid_)
        return false;
    pid_ = -1;
    exited_ = WIFEXITED(status);
    exitCode_ = exited_ ? WEXITSTATUS(status) : -1;
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

bool ChildProcess::WaitForExit(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
        if (MsLeft(deadline) == 0)
            return false;
        // The pipes stay open while a grandchild holds them, so they only pace the wait.
        if (!Pump(std::min(MsLeft(deadline), 10)))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(MsLeft(deadline), 10)));
    }
    Output();
    return true;
}

void ChildProcess::Stop()
{
    CloseInput();
    if (pid_ > 0) {
        Signal(SIGTERM);
        if (!WaitForExit(kGraceMs)) {
            Signal(SIGKILL);
            Reap(true);
        }
    }
    CloseFd(stdoutFd_);
    CloseFd(stderrFd_);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     int timeoutMs)
{
    RunResult result;
    ChildProcess child(program, arguments);
    if (!child.Started()) {
        result.error = child.Error();
        return result;
    }
    child.CloseInput();
    result.finished = child.WaitForExit(timeoutMs);
    if (!result.finished)
        child.Stop();
    result.exitCode = child.ExitedNormally() ? child.ExitCode() : -1;
    result.output = child.Output();
    result.errorOutput = child.ErrorOutput();
    return result;
}

}  // namespace stillwave::test
