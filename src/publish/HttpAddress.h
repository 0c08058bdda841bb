#pragma once

#include <curl/curl.h>

#include <string_view>

#include "net/Dialogue.h"
#include "publish/Destination.h"

namespace stillwave {

// Done when the destination's URL is one its HTTP kind may use: https, or plain http only
// when no password would travel in the clear. Else Failed, naming `kind` ("WebDAV").
JobResult CheckHttpAddress(const DestinationSettings& settings, std::string_view kind);

// Basic authentication with the destination's user name and password, when it has a user.
void SetBasicLogin(CURL* curl, const DestinationSettings& settings);

}  // namespace stillwave
