#pragma once

#include <string_view>

class QWidget;

namespace stillwave {

class ConfigTree;

// Stores a top-level window's normal rectangle (its client area in screen coordinates, as
// x, y, x + width, y + height) and whether it is minimized or maximized, under the window's name
// in the given group. The normal rectangle is read as the window system reports it, so a
// maximized or minimized window is neither hidden nor re-shown. Fails without a window, with an
// empty name or when the tree refuses a write.
bool SavePlacement(QWidget* window, ConfigTree& tree, std::string_view group,
                   std::string_view windowName);

// Puts a top-level window back where SavePlacement left it: its size and/or position (the same
// client rectangle, so it does not drift by the frame from run to run), then its maximized,
// minimized or normal state. Nothing is activated or raised. A visible window changes at once; a
// hidden one takes the state when it is shown. Fails, leaving the window untouched, when both
// flags are false, there is no window, a name is empty, no 16-byte rectangle is stored or the
// rectangle is not restorable on the primary screen. A restored window is kept on its screen's
// available area, its frame included (KeepOnScreen).
bool RestorePlacement(QWidget* window, const ConfigTree& tree, std::string_view group,
                      std::string_view windowName, bool restoreSize, bool restorePosition);

}  // namespace stillwave
