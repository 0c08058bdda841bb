#include "app/SetupSummary.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/DomainHost.h"

namespace stillwave {
namespace {

bool ReadText(const ConfigTree& tree, SettingId id, std::string& out)
{
    return tree.GetString(kSettingsGroup, SettingsReader::Key(id), out);
}

}  // namespace

std::string SetupSummary(const ConfigTree& tree)
{
    std::string domain;
    std::string folder;
    std::string webFolder;
    if (!ReadText(tree, SettingId::Domain, domain) || domain.empty() ||
        !ReadText(tree, SettingId::RootDirectory, folder) ||
        !ReadText(tree, SettingId::HtmlRootDirectory, webFolder))
        return "You did not provide all the needed publishing information.";
    const std::string webSite = SettingsReader(tree).Text(SettingId::WebSiteUrl);
    return "Your files will be published to:\r\n" + FtpFolderAddress(domain, folder) +
           "\r\n\r\nYou can view them by pointing your browser to:\r\n" +
           SiteAddress(domain, webSite, webFolder, "webcam.htm");
}

}  // namespace stillwave
