#pragma once

#include "serve/LiveServer.h"

#include <string>

namespace stillwave {

class SettingsReader;

// The live view server as "Settings" sets it up: "LiveServer" switches it on; "LiveAddress",
// "LivePort", "LiveMaxFps", "LiveMaxViewers", "LiveCertificate" and "LiveKey" (a relative path
// is in the program folder). The JPEG quality is the publishing one ("JpegQuality").
bool LiveServerWanted(const SettingsReader& settings);
LiveServer::Options LiveServerOptions(const SettingsReader& settings,
                                      const std::string& programFolder);

}  // namespace stillwave
