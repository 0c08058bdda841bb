#pragma once

#include <functional>
#include <optional>
#include <string>

class QImage;

namespace stillwave {

class EventLog;
class SettingsReader;

// The "Save Video Frame" command: refreshes the frame, asks for a file name and writes the
// composed picture in the type its extension names. The window side supplies the hooks.
class VideoFrameSaver {
public:
    struct Hooks {
        std::function<void()> grabFreshFrame;                 // asks a connected driver for a frame
        std::function<const QImage*()> composedFrame;         // nullptr when there is none
        std::function<std::optional<std::string>()> askFileName;  // "Save Image As"; none: cancelled
        std::function<void(const std::string& title, const std::string& text)> showWarning;
        std::function<void(const std::string& text)> showError;
    };

    VideoFrameSaver(Hooks hooks, EventLog& log, const SettingsReader& settings);

    // True when a file was written.
    bool Run();

private:
    Hooks hooks_;
    EventLog& log_;
    const SettingsReader& settings_;
};

}  // namespace stillwave
