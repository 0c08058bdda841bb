#pragma once

#include <memory>
#include <string>

#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

namespace stillwave {

class SettingsReader;

// What the libcurl destinations take from the profile and the program folder: the trusted
// certificates of "Settings" and the known-hosts file "KnownHosts".
CurlOptions CurlOptionsFrom(const SettingsReader& settings, const std::string& programFolder);

// The destination of `settings`' kind ("sftp", "webdav", "post", "s3"); null for another kind.
std::unique_ptr<Destination> MakeDestination(const DestinationSettings& settings,
                                             const CurlOptions& options);

}  // namespace stillwave
