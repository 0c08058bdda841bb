#pragma once

#include <string>

namespace stillwave {

// Plays short sounds without waiting for them.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Starts the wave file at `path`, or the player's built-in sound when `path` is empty, and
    // returns at once. A sound still playing is not interrupted: the new one is dropped and the
    // call returns false. No sound device is not an error.
    virtual bool Play(const std::string& path) = 0;
};

}  // namespace stillwave
