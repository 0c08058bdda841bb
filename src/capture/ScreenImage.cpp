#include "capture/ScreenImage.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>

namespace stillwave {

QImage GrabScreenClientArea()
{
    // A core program may run with a plain QCoreApplication; there is no screen then.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry().translated(-screen->geometry().topLeft());
    const QPixmap grab = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (grab.isNull())
        return {};
    return grab.toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace stillwave
