#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigTree.h"
#include "platform/Rect.h"

namespace stillwave {

// Names under which the program's windows keep their placement in group "Positions".
inline constexpr char kMainWindowPlacement[] = "MainWindow";
inline constexpr char kChromaKeyPlacement[] = "DlgChromaKey";
inline constexpr char kMotionPlacement[] = "DlgMotion";
inline constexpr char kEffectsEditorPlacement[] = "FxEditor";
inline constexpr char kPropertiesPlacement[] = "Properties";
inline constexpr char kConnectPlacement[] = "ConnectDlg";

// A window's normal rectangle in screen pixels.
using WindowRect = Rect;

struct StoredPlacement {
    WindowRect rect;
    bool minimized = false;
    bool maximized = false;
};

inline constexpr std::size_t kWindowRectBytes = 16;
inline constexpr std::int32_t kMinPlacementSize = 50;

// The three keys of one window: "<name> (Window Position)", "<name> (Minimized)",
// "<name> (Maximized)".
std::string WindowPositionKey(std::string_view windowName);
std::string MinimizedKey(std::string_view windowName);
std::string MaximizedKey(std::string_view windowName);

// The stored form of a rectangle: left, top, right, bottom as signed 32-bit little-endian.
std::array<char, kWindowRectBytes> EncodeWindowRect(const WindowRect& rect);
std::optional<WindowRect> DecodeWindowRect(std::string_view block);  // exactly 16 bytes

// A stored rectangle is used only when it is at least 50 by 50 pixels and lies wholly on the
// primary screen (0..width, 0..height): a window saved on a larger or another screen, or partly
// off it, keeps the place its creator gave it.
bool IsRestorableRect(const WindowRect& rect, int screenWidth, int screenHeight);

// Writes the maximized and minimized flags, then the rectangle, creating the group when missing.
// Fails when a name is empty or a write fails.
bool StorePlacement(ConfigTree& tree, std::string_view group, std::string_view windowName,
                    const WindowRect& rect, bool minimized, bool maximized);

// The stored placement when both names are given, a 16-byte rectangle is stored and it is
// restorable on a screen of that size; the flags come from the same group, missing ones as 0.
std::optional<StoredPlacement> LoadPlacement(const ConfigTree& tree, std::string_view group,
                                             std::string_view windowName, int screenWidth,
                                             int screenHeight);

}  // namespace stillwave
