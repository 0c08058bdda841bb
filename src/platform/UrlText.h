#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// The URL as it may be logged or shown: a password in its authority ("user:secret@host")
// removed, the user name kept. Anything that is not such a URL comes back as it is.
std::string UrlWithoutPassword(std::string_view url);

// `url` with "user:password@" put in front of its host, each percent-encoded so that any
// character of a password (":", "@", "/") survives. An empty user leaves the URL as it is; a URL
// that already names a user keeps its own.
std::string UrlWithCredentials(std::string_view url, std::string_view user,
                               std::string_view password);

}  // namespace stillwave
