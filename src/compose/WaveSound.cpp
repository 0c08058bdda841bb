/*
 * Synthesizes short chimes as in-memory wave files and plays either a caller's file or a built-in
 * one through QSoundEffect. The chime functions append tones to a sample string and put a header
 * before it; BuiltInSound writes the constructor's bytes to a temporary file when first needed,
 * because the effect takes its source as a URL. Play picks the source and starts it, and
 * OnStatusChanged switches to the built-in sound if the effect reports an error later. The flag
 * fellBack_ links the two, so a failing built-in sound is not started again from there.
 */
#include "compose/WaveSound.h"

#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QTemporaryFile>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace stillwave {
namespace {

constexpr int kSampleRate = 22050;

// Writes the lowest byte first whatever the host's byte order: 22050 (0x5622) in 4 bytes becomes
// 22 56 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One tone with a short attack and an exponential decay, appended as 16-bit samples.
void AppendTone(std::string& samples, double frequency, double seconds)
{
    // The fraction is dropped: 0.25 s is 5512.5 samples, so 5512 are written.
    const int count = static_cast<int>(seconds * kSampleRate);
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Rises from 0 to 1 over the first 5 ms, so that the tone does not start with a click.
        const double attack = std::min(1.0, t / 0.005);
        const double envelope = attack * std::exp(-t * 9.0);
        // The factor 0.45 keeps samples within about 14745 either way, so the 16-bit cast below
        // cannot overflow.
        const double value = 0.45 * envelope * std::sin(2.0 * std::numbers::pi * frequency * t);
        PutLe(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767.0)), 2);
    }
}

std::string WaveFile(const std::string& samples)
{
    std::string wave;
    wave += "RIFF";
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format block and 8 for
    // the data block's header make 36.
    PutLe(wave, static_cast<std::uint32_t>(36 + samples.size()), 4);
    wave += "WAVEfmt ";
    PutLe(wave, 16, 4);               // format block size
    PutLe(wave, 1, 2);                // PCM
    PutLe(wave, 1, 2);                // mono
    PutLe(wave, kSampleRate, 4);
    PutLe(wave, kSampleRate * 2, 4);  // bytes per second
    PutLe(wave, 2, 2);                // block align
    PutLe(wave, 16, 2);               // bits per sample
    wave += "data";
    PutLe(wave, static_cast<std::uint32_t>(samples.size()), 4);
    return wave + samples;
}

}  // namespace

WaveSound::WaveSound(std::string builtInWave) : builtInWave_(std::move(builtInWave)) {}

WaveSound::~WaveSound() = default;

std::string WaveSound::MotionChime()
{
    std::string samples;
    AppendTone(samples, 880.0, 0.12);
    AppendTone(samples, 1320.0, 0.25);
    return WaveFile(samples);
}

std::string WaveSound::UploadChime()
{
    std::string samples;
    AppendTone(samples, 1568.0, 0.06);
    AppendTone(samples, 1175.0, 0.14);
    return WaveFile(samples);
}

QUrl WaveSound::BuiltInSound()
{
    if (!builtIn_) {
        auto file = std::make_unique<QTemporaryFile>(
            QDir::tempPath() + QStringLiteral("/stillwave-sound-XXXXXX.wav"));
        // The file is kept only when fully written and flushed, as the effect opens it by name and
        // must not find part of it. After a failure the next call tries again.
        if (!file->open() ||
            file->write(builtInWave_.data(), static_cast<qint64>(builtInWave_.size())) !=
                static_cast<qint64>(builtInWave_.size()) ||
            !file->flush())
            return QUrl();
        builtIn_ = std::move(file);
    }
    return QUrl::fromLocalFile(builtIn_->fileName());
}

bool WaveSound::IsBusy() const
{
    return effect_ && (effect_->isPlaying() || effect_->status() == QSoundEffect::Loading);
}

bool WaveSound::Play(const std::string& path)
{
    if (IsBusy())
        return false;
    if (!effect_) {
        effect_ = std::make_unique<QSoundEffect>();
        QObject::connect(effect_.get(), &QSoundEffect::statusChanged, effect_.get(),
                         [this] { OnStatusChanged(); });
    }
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    bool useFile = !path.empty() && info.isFile() && info.isReadable();
    // The same file failed before: Qt keeps the error for that source, so go straight to the
    // built-in sound.
    if (useFile && effect_->status() == QSoundEffect::Error &&
        effect_->source() == QUrl::fromLocalFile(info.absoluteFilePath()))
        useFile = false;
    const QUrl source = useFile ? QUrl::fromLocalFile(info.absoluteFilePath()) : BuiltInSound();
    if (source.isEmpty())
        return false;
    // Set before setSource, as a status change may reach OnStatusChanged from there on.
    fellBack_ = !useFile;
    if (effect_->source() != source)
        effect_->setSource(source);
    effect_->play();  // a sound still loading starts when it is ready
    return true;
}

void WaveSound::OnStatusChanged()
{
    // A file Qt cannot decode: the built-in sound instead, once.
    if (effect_->status() != QSoundEffect::Error || fellBack_)
        return;
    // Set first, so an error from the built-in sound ends at the check above.
    fellBack_ = true;
    const QUrl builtIn = BuiltInSound();
    if (builtIn.isEmpty())
        return;
    effect_->setSource(builtIn);
    effect_->play();
}

}  // namespace stillwave
