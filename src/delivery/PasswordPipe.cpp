#include "delivery/PasswordPipe.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"

namespace stillwave {

PasswordPipe::PasswordPipe(std::string contents) : contents_(std::move(contents))
{
    std::string pattern = QDir::tempPath().toStdString() + "/stillwave-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (::mkdtemp(folder.data()) == nullptr) {  // mode 0700
        error_ = std::strerror(errno);
        return;
    }
    folder_ = folder.data();
    const std::string path = folder_ + "/secret";
    if (::mkfifo(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        error_ = std::strerror(errno);
        Remove();
        return;
    }
    path_ = path;
}

PasswordPipe::~PasswordPipe()
{
    Remove();
}

bool PasswordPipe::Feed()
{
    if (path_.empty())
        return false;
    // Without a reader a non-blocking open for writing fails with ENXIO; a reader waiting in
    // its own open already counts, so the open succeeds as soon as the child is there.
    FileDescriptor pipe(OpenRetrying(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (pipe.Get() < 0)
        return false;
    // An empty pipe takes up to PIPE_BUF bytes in one write; the contents are far smaller. A
    // reader gone before the write would raise SIGPIPE, which ends the program: the signal is
    // held back on this thread for the write, and one it raised is taken back.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(pipe.Get(), contents_.data(), contents_.size());
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (written != static_cast<ssize_t>(contents_.size()))
        error_ = written < 0 ? std::strerror(writeError) : "short write";
    pipe.Close();
    Remove();
    return error_.empty();
}

void PasswordPipe::Remove()
{
    std::fill(contents_.begin(), contents_.end(), '\0');
    if (!path_.empty())
        ::unlink(path_.c_str());
    if (!folder_.empty())
        ::rmdir(folder_.c_str());
    path_.clear();
    folder_.clear();
}

}  // namespace stillwave
