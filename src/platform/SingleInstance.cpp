#include "platform/SingleInstance.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace stillwave {
namespace {

// The one request there is. Anything else a peer sends is ignored.
constexpr std::string_view kRaise = "raise\n";
constexpr std::size_t kMaxClients = 8;  // more waiting at once are turned away
constexpr int kBacklog = 4;

QString Folder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString LockPath()
{
    return Folder() + QStringLiteral("/Orvello Stillwave (Single Instance).lock");
}

// The marker holds "headless <pid>\n"; anything else, or another pid, says nothing.
constexpr std::size_t kMaxMarkerBytes = 64;

// False when the path does not fit a socket address.
bool AddressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// A later copy that has connected; what it sent so far.
struct SingleInstance::Client {
    int fd = -1;
    std::string received;
    std::unique_ptr<QSocketNotifier> readable;
};

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    if (markerWritten_)
        ::unlink(MarkerPath().c_str());
    while (!clients_.empty())
        Drop(clients_.back()->fd, false);
    if (listener_ >= 0) {
        accepting_.reset();
        ::close(listener_);
        ::unlink(SocketPath().c_str());
    }
}

bool SingleInstance::Acquire(Role role)
{
    lock_ = std::make_unique<QLockFile>(LockPath());
    // No stale time: a lock is stale only when its process has gone, however long it has run.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        return false;
    // With the lock held the marker is ours: one a crashed copy left goes.
    const std::string marker = MarkerPath();
    ::unlink(marker.c_str());
    if (role == Role::Headless) {
        const std::string text = "headless " + std::to_string(::getpid()) + "\n";
        markerWritten_ =
            AtomicFile::Write(marker, text, AtomicFile::Access::OwnerOnly);
    }
    return true;
}

SingleInstance::Holder SingleInstance::LockHolder() const
{
    Holder holder;
    holder.pid = HolderPid();
    if (holder.pid == 0)
        return holder;
    const int fd = ::open(MarkerPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return holder;
    char buffer[kMaxMarkerBytes];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (count > 0) {
        const std::string text(buffer, static_cast<std::size_t>(count));
        holder.headless = text == "headless " + std::to_string(holder.pid) + "\n";
    }
    return holder;
}

std::string SingleInstance::MarkerPath() const
{
    return (Folder() + QStringLiteral("/Orvello Stillwave (Single Instance).headless")).toStdString();
}

std::string SingleInstance::RuntimeFolder()
{
    return Folder().toStdString();
}

std::string SingleInstance::SocketPath() const
{
    return (Folder() + QStringLiteral("/Orvello Stillwave (Single Instance).socket"))
        .toStdString();
}

bool SingleInstance::Listen(std::function<void()> raise)
{
    if (!lock_ || !lock_->isLocked() || listener_ >= 0)
        return false;
    const std::string path = SocketPath();
    sockaddr_un address;
    if (!AddressOf(path, address))
        return false;
    // Whatever socket is there was left by a copy that ended without removing it: the lock says
    // none runs. Anything that is not a socket is not ours to remove.
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || ::unlink(path.c_str()) != 0)
            return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // For the owner alone; the runtime folder is already closed to everyone else.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0) {
        ::close(fd);
        if (bound)
            ::unlink(path.c_str());
        return false;
    }
    listener_ = fd;
    raise_ = std::move(raise);
    accepting_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(accepting_.get(), &QSocketNotifier::activated, [this] { Accept(); });
    return true;
}

void SingleInstance::Accept()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // none left waiting (or a failure that the next one may not have)
        if (clients_.size() >= kMaxClients) {
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(client->readable.get(), &QSocketNotifier::activated,
                         [this, fd] { Read(fd); });
        clients_.push_back(std::move(client));
    }
}

// Each client says one short thing and goes; it is read as it arrives and never waited for.
void SingleInstance::Read(int fd)
{
    const auto found = std::find_if(clients_.begin(), clients_.end(),
                                    [fd](const auto& client) { return client->fd == fd; });
    if (found == clients_.end())
        return;
    Client& client = **found;
    char buffer[16];
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (count > 0)
        client.received.append(buffer, static_cast<std::size_t>(count));
    const bool complete = client.received == kRaise;
    const bool more = count > 0 && client.received.size() < kRaise.size() &&
                      kRaise.substr(0, client.received.size()) == client.received;
    if (more)
        return;
    Drop(fd, true);
    if (complete && raise_)
        raise_();
}

void SingleInstance::Drop(int fd, bool fromItsNotifier)
{
    const auto found = std::find_if(clients_.begin(), clients_.end(),
                                    [fd](const auto& client) { return client->fd == fd; });
    if (found == clients_.end())
        return;
    QSocketNotifier* notifier = (*found)->readable.release();
    notifier->setEnabled(false);
    // A notifier is not deleted inside its own signal.
    if (fromItsNotifier)
        notifier->deleteLater();
    else
        delete notifier;
    ::close(fd);
    clients_.erase(found);
}

std::int64_t SingleInstance::HolderPid() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock_ || lock_->isLocked() || !lock_->getLockInfo(&pid, &host, &application))
        return 0;
    return pid > 0 ? pid : 0;
}

bool SingleInstance::AskToRaise() const
{
    sockaddr_un address;
    if (!AddressOf(SocketPath(), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A local connection is made or refused at once; a copy too busy to take it is not told.
    bool told = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (told) {
        const ssize_t sent = ::send(fd, kRaise.data(), kRaise.size(), MSG_NOSIGNAL);
        told = sent == static_cast<ssize_t>(kRaise.size());
    }
    ::close(fd);
    return told;
}

}  // namespace stillwave
