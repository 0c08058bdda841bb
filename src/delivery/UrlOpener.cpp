#include "delivery/UrlOpener.h"

#include <QDesktopServices>

namespace stillwave {

UrlOpener SystemUrlOpener()
{
    return [](const QUrl& address) { return QDesktopServices::openUrl(address); };
}

}  // namespace stillwave
