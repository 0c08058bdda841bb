#pragma once

#include "frame/FrameSurface.h"
#include "platform/Rect.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

namespace stillwave {

class SettingsReader;

// The dark grey shown wherever there is no picture: no frame, or keyed pixels without a
// background picture.
inline constexpr QRgb kNoPictureGrey = qRgb(64, 64, 64);

// What keying needs from group "Settings", copied out once per composition.
struct ChromaKeySettings {
    bool enabled = false;            // "CKEnabled"
    bool backgroundEnabled = false;  // "CKBackgroundEnabled"
    std::string backgroundImage;     // "CKBackgroundImage"
    std::uint32_t keyColor = 0;      // "CKKeyColor", 0x00BBGGRR
    std::int32_t positive = 0;       // "CKPositive", held to 0..255
    std::int32_t negative = 0;       // "CKNegative", held to 0..255

    static ChromaKeySettings Read(const SettingsReader& settings);
};

// Draws a picture file scaled over a rectangle. The decoded picture and its rendering at the
// last rectangle size are kept while the file stays the same (same path, device, inode, size
// and modification time), so a background behind every frame is not decoded thirty times a
// second; a file that changes, appears or disappears is noticed on the next call.
class BackgroundPicture {
public:
    // Told when a named picture turns out unreadable, with why, and when a picture is drawn
    // again after that (an empty problem): once for each change, not on every frame.
    using ProblemSink = std::function<void(const std::string& path, const std::string& problem)>;

    // True when the picture was drawn. Unknown type (by extension), a missing or undecodable
    // file: nothing is drawn.
    bool Draw(FrameSurface& target, const Rect& rect, const std::string& path);
    void Forget();
    void SetProblemSink(ProblemSink sink) { problemSink_ = std::move(sink); }
    // No picture is wanted now: a picture named again later is tried and reported afresh.
    void NotWanted();

private:
    struct FileIdentity {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modifiedNs = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    static bool Identify(const std::string& path, FileIdentity& out);
    bool Load(const std::string& path);
    bool Fail(const std::string& path, const std::string& problem);

    FileIdentity identity_;
    bool loaded_ = false;   // identity_ was tried; picture_ holds the result (null: undrawable)
    QImage picture_;        // as decoded
    QImage rendered_;       // picture_ drawn at the last rectangle's size, premultiplied
    std::string loadError_; // why picture_ is null
    ProblemSink problemSink_;
    std::string reportedPath_;     // the problem last told, while it lasts
    std::string reportedProblem_;
};

// Chroma keying of the captured frame over the composed picture. Holds only the background
// picture between compositions; the keyed copy of the frame is made fresh every time.
class ChromaKey {
public:
    // Draws `frame` into `rect` of `composed` with every pixel near the key colour left out:
    // keyed pixels show the background picture when one is enabled, named and readable, else
    // the dark grey of "no picture" (never what an earlier composition left there); opaque pure
    // black is drawn as (1, 1, 1). Fails, drawing nothing, when either surface is missing, the
    // rectangle is empty or the frame cannot be copied.
    bool ComposeKeyed(const FrameSurface& frame, FrameSurface& composed, const Rect& rect,
                      const ChromaKeySettings& settings);

    // The background picture alone, also drawn when there is no frame at all. Always succeeds,
    // so a broken background never stops a composition.
    bool DrawBackgroundPicture(FrameSurface& target, const Rect& rect, const std::string& path)
    {
        background_.Draw(target, rect, path);
        return true;
    }
    // Where an unreadable background picture is reported.
    void SetProblemSink(BackgroundPicture::ProblemSink sink)
    {
        background_.SetProblemSink(std::move(sink));
    }
    // The settings of this composition want no background picture.
    void BackgroundNotWanted() { background_.NotWanted(); }

private:
    BackgroundPicture background_;
};

}  // namespace stillwave
