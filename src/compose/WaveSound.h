#pragma once

#include "compose/SoundPlayer.h"

#include <QUrl>

#include <memory>
#include <string>

class QSoundEffect;
class QTemporaryFile;

namespace stillwave {

// Plays a wave file through Qt Multimedia, asynchronously, on the thread that owns it (the
// user-interface thread). A wave file that is missing or cannot be played is replaced by the
// player's built-in sound, as a desktop plays its default sound. Without a sound device nothing
// is heard and nothing fails.
class WaveSound : public SoundPlayer {
public:
    // `builtInWave`: the bytes of the built-in sound's wave file (MotionChime, UploadChime).
    explicit WaveSound(std::string builtInWave);
    ~WaveSound() override;
    WaveSound(const WaveSound&) = delete;
    WaveSound& operator=(const WaveSound&) = delete;

    bool Play(const std::string& path) override;

    // True while a sound is loading or playing; a Play then is dropped.
    bool IsBusy() const;
    // The built-in sound as a wave file; made on first use, removed with this object. Empty
    // when it cannot be written.
    QUrl BuiltInSound();
    // Wave files (16-bit mono PCM) of the built-in sounds: a rising two-tone chime for motion,
    // and a short falling blip for a completed upload.
    static std::string MotionChime();
    static std::string UploadChime();

private:
    void OnStatusChanged();

    const std::string builtInWave_;
    std::unique_ptr<QTemporaryFile> builtIn_;  // outlives the effect that may be reading it
    std::unique_ptr<QSoundEffect> effect_;
    bool fellBack_ = false;  // the current play already fell back to the built-in sound
};

}  // namespace stillwave
