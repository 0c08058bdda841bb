#pragma once

#include <QUrl>

#include <functional>

namespace stillwave {

// Opens a file or a web address with the user's default program. The program passes
// SystemUrlOpener (QDesktopServices, which runs xdg-open); tests pass a recorder, so no browser
// is ever started by a test.
using UrlOpener = std::function<bool(const QUrl& address)>;

UrlOpener SystemUrlOpener();

}  // namespace stillwave
