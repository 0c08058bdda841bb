#pragma once

#include <string>
#include <string_view>

#include "net/Dialogue.h"

namespace stillwave {

// Remote names as a destination receives them ('/'-separated and relative to its folder) and
// the URLs they become.

// Done when `name` may be put (CheckRemoteName); else Failed, saying why. Every destination
// checks again what it is handed, as the name decides where on the server the write lands.
JobResult CheckNameToPut(std::string_view name);

// `name` percent-encoded for a URL path: every byte but the unreserved ones and '/'.
std::string EscapeUrlPath(std::string_view name);

// A fresh name beside `name` in the same folder, hidden and unlikely to meet another writer's:
// "archive/.cam.jpg.3f9a0c12.part" for "archive/cam.jpg".
std::string TemporaryNameFor(std::string_view name);

// `url` with one '/' at its end.
std::string WithTrailingSlash(std::string url);

}  // namespace stillwave
