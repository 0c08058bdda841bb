#pragma once

#include <memory>

class QLockFile;

namespace stillwave {

// Guards against a second copy of the program for the same user: a lock file in the user's
// runtime folder. A lock left by a crashed copy is taken over once its process is gone.
class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();  // releases the lock
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock; false when another copy holds it.
    bool Acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace stillwave
