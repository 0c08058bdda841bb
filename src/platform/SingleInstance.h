#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLockFile;
class QSocketNotifier;

namespace stillwave {

// Guards against a second copy of the program for the same user: a lock file in the user's
// runtime folder. A lock left by a crashed copy is taken over once its process is gone.
//
// The copy holding the lock also listens on a local socket beside it (only the user can reach
// the folder, and the socket is the owner's alone), so that a later copy can ask it to bring its
// window forward before that later copy ends. A copy without a window (the headless service)
// says so in a marker file beside the lock, so a later copy can tell its user what runs.
class SingleInstance {
public:
    enum class Role { Window, Headless };
    // The copy holding the lock, as a later copy sees it.
    struct Holder {
        long long pid = 0;  // 0: unknown
        bool headless = false;
    };

    SingleInstance();
    ~SingleInstance();  // releases the lock and removes the socket
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock; false when another copy holds it.
    bool Acquire(Role role = Role::Window);
    // After Acquire failed: which process holds the lock, and whether that copy has no window.
    Holder LockHolder() const;
    // With the lock held: `raise` runs on this thread (its event loop) whenever a later copy
    // asks. False when the socket cannot be made; the program then runs without it.
    bool Listen(std::function<void()> raise);
    // Without the lock: asks the copy holding it to bring its window forward. Never waits on
    // that copy; false when it could not be told (an older copy, or none listening).
    bool AskToRaise() const;
    // After Acquire failed: the process holding the lock, as its lock file names it; 0 when
    // that cannot be read.
    std::int64_t HolderPid() const;

    std::string SocketPath() const;
    // Where the lock and the socket live: the user's runtime folder.
    static std::string RuntimeFolder();

private:
    std::string MarkerPath() const;

    void Accept();
    void Read(int client);
    void Drop(int client, bool fromItsNotifier);

    std::unique_ptr<QLockFile> lock_;
    bool markerWritten_ = false;
    std::function<void()> raise_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> accepting_;
    struct Client;
    std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace stillwave
