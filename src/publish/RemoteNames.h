#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// Remote names as a destination receives them: '/'-separated and relative to its folder.

// Whether `name` may be put: not empty, no leading '/', no empty, "." or ".." part, no
// control character. A name from a pattern the user typed must not climb out of the folder.
bool IsAcceptableRemoteName(std::string_view name);

// `name` percent-encoded for a URL path: every byte but the unreserved ones and '/'.
std::string EscapeUrlPath(std::string_view name);

// A fresh name beside `name` in the same folder, hidden and unlikely to meet another writer's:
// "archive/.cam.jpg.3f9a0c12.part" for "archive/cam.jpg".
std::string TemporaryNameFor(std::string_view name);

// `url` with one '/' at its end.
std::string WithTrailingSlash(std::string url);

}  // namespace stillwave
