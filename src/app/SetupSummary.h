#pragma once

#include <string>

namespace stillwave {

class ConfigTree;

// What the setup wizard's last step tells the user: where the pictures go and where to see them,
// built from "Domain", "RootDirectory" and "HtmlRootDirectory", lines ended by CR LF:
//   Your files will be published to:
//   ftp://ftp.<host>/<RootDirectory>
//
//   You can view them by pointing your browser to:
//   http://www.<host>/<HtmlRootDirectory>/webcam.htm
// where <host> is DomainHost of "Domain" (FtpFolderAddress and SiteAddress: no "ftp." or "www."
// before an IP address, the web address from "WebSiteUrl" when that is set, the FTP port only
// in the FTP address). When one of the three is missing, or "Domain" is empty
// (no server given, so no address can be built), a sentence saying the information is incomplete.
std::string SetupSummary(const ConfigTree& tree);

}  // namespace stillwave
