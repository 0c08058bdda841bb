#pragma once

#include "compose/SoundPlayer.h"

#include <QUrl>

#include <memory>
#include <string>

class QSoundEffect;
class QTemporaryFile;

namespace stillwave {

// Plays the motion sound through Qt Multimedia, asynchronously, on the thread that owns it (the
// user-interface thread). A wave file that is missing or cannot be played is replaced by the
// built-in chime, as a desktop plays its default sound. Without a sound device nothing is heard
// and nothing fails.
class MotionSound : public SoundPlayer {
public:
    MotionSound();
    ~MotionSound() override;
    MotionSound(const MotionSound&) = delete;
    MotionSound& operator=(const MotionSound&) = delete;

    bool Play(const std::string& path) override;

    // True while a sound is loading or playing; a Play then is dropped.
    bool IsBusy() const;
    // The built-in chime as a wave file (16-bit mono PCM); made on first use, removed with this
    // object. Empty when it cannot be written.
    QUrl BuiltInSound();
    // The wave file bytes of the chime.
    static std::string BuiltInWave();

private:
    void OnStatusChanged();

    std::unique_ptr<QTemporaryFile> builtIn_;  // outlives the effect that may be reading it
    std::unique_ptr<QSoundEffect> effect_;
    bool fellBack_ = false;  // the current play already fell back to the chime
};

}  // namespace stillwave
