#pragma once

#include <QRect>

class QWidget;

namespace stillwave {

// `outer` moved, and shrunk where it is larger, so that it lies wholly inside `area`.
QRect KeptInside(const QRect& outer, const QRect& area);

// The client rectangle `client` of a top-level window moved, and shrunk where it is larger, so
// that the window, its frame included, lies inside the available area (less panels and docks)
// of the screen it opens on: the one under the rectangle's centre, else the window's own. The
// frame is the one the window system reports; none while it has not framed the window yet.
QRect KeptOnScreen(const QWidget& window, const QRect& client);

// Keeps a top-level window on its screen after it was placed by the program (a restored
// placement, growth to the picture): at once, and again once the window system has framed it,
// since a frame added later (a title bar above the client area) can push it past an edge.
// A maximized, full-screen or minimized window is left to the window system.
void KeepOnScreen(QWidget& window);

}  // namespace stillwave
