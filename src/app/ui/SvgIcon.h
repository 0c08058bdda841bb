#pragma once

#include <QIcon>
#include <QString>

namespace stillwave {

// An icon drawn from an SVG file (a resource path) at exactly the pixel size asked for, device
// pixel ratio included, so that it is sharp at 16 px in a menu and on a dense screen alike. The
// disabled and selected looks are the style's. A file that is missing or not SVG gives an icon
// without pixels.
QIcon SvgIcon(const QString& path);

}  // namespace stillwave
