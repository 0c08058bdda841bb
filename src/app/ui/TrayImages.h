#pragma once

#include <QIcon>

namespace stillwave {

// The images of the tray icon: the application icon (when the icon is added), and the
// application icon with a badge while publishing is on (a green upload arrow) or off (a grey
// pause mark), or while the last upload cycle failed (a white "!" on red). Drawn at every size a
// tray asks for, so they stay sharp on dense screens.
enum class TrayImage { Application, PublishingOn, PublishingOff, UploadFailed };

QIcon TrayIconImage(TrayImage image);

}  // namespace stillwave
