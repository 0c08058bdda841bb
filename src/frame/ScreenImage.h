#pragma once

#include <QImage>

namespace stillwave {

// The client area of a full-screen window on the primary display (the screen less panels and
// docks) as a display-format image, its top-left corner at (0, 0). A null image when there is
// no screen to read: no QGuiApplication, no primary screen, or a platform that cannot grab.
// Any thread may ask: off the user-interface thread the screen is read there, and a worker gets a
// null image when the user-interface thread does not answer within a few seconds.
QImage GrabScreenClientArea();

}  // namespace stillwave
