#pragma once

#include <cstdint>
#include <span>

namespace stillwave {

// Every command of the main window: its menus, its tool bar and the tray icon's menu. A command
// reached from several places (a menu item and a tool bar button) is one command; the tray's
// items have commands of their own because their texts differ.
enum class Command : std::uint8_t {
    // File
    SaveVideoFrame, NewOverlay, LoadOverlay, SaveOverlay, Print, PrintPreview, PrintSetup, Exit,
    // Edit
    Undo, Redo, Cut, Copy, Paste, Delete, Duplicate,
    // View
    Toolbar, OverlayTools, RefreshVideo, EventLog, Properties, ZoomToFit, ActualSize,
    // Video
    Connect, Preview, Source, Format, Display, Compression, Effects, EmailImage,
    // Options
    SetupWizard, GeneralSettings, FtpSettings, JpegSettings, ScreenShotSettings, Sounds,
    DialUpSettings, EmailSettings, ChromaKey, HtmlPublisher, MotionSettings, MotionToggle,
    Publishing, UploadOneFrame, MakeTimelapse,
    // Help
    HelpContents, SupportEmail, WebSite, TipOfTheDay, About,
    // The tray icon's menu
    TrayAbout, TrayEmailImage, TrayPublishing, TrayExit,
    Count
};

// The settings dialog's pages that commands open directly.
enum class SettingsPage : std::uint8_t { General, FtpServer, JpegSettings, Sounds, DialUp, EmailServer };

// What the user sees of a command. `text` is the menu text with its access key; `buttonText`
// names the tool bar button (null: no button); `prompt` is shown in the status bar while the
// pointer rests on the command; `shortcuts` are separated by "|" in Qt's portable key text;
// `icon` names an SVG in resources/icons (null: none); `toolTip` is for a command whose name
// does not say what it does (null: the button's name, else the menu text).
struct CommandText {
    Command id;
    const char* text;
    const char* buttonText;
    const char* prompt;
    const char* shortcuts;
    const char* icon;
    bool checkable;
    const char* toolTip = nullptr;
};

// One row per command, in Command order.
std::span<const CommandText> CommandTexts();
const CommandText& TextOf(Command id);

}  // namespace stillwave
