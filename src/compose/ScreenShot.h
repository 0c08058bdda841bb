#pragma once

#include <cstdint>

namespace stillwave {

class EventLog;
class FrameSurface;
class SettingsReader;

// Screen shots: the client area of a full-screen window on the primary display, scaled (with
// smoothing, aspect ratio not kept) into a picture of a configured size.
inline constexpr std::uint32_t kMaxScreenShotSide = 5000;

// Sizes the surface to width x height and fills it from the screen. Fails on a side of 0 or
// above kMaxScreenShotSide, or when the screen cannot be read.
bool TakeScreenShot(FrameSurface& surface, std::uint32_t width, std::uint32_t height);

// The publishing worker's screen shot: "SShotWidth" x "SShotHeight", and, with "SShotToDisk" and
// a "SShotDiskFile", a copy on disk in the type the name's extension gives (an unknown type skips
// the copy silently; a failed write goes to the event log under "Image"). True when the screen
// shot was taken, whatever became of the copy.
bool PublishingScreenShot(FrameSurface& surface, const SettingsReader& settings, EventLog& log);

}  // namespace stillwave
