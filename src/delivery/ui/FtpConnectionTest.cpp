#include "delivery/ui/FtpConnectionTest.h"

#include "config/Settings.h"
#include "delivery/DomainHost.h"
#include "delivery/FtpTestPage.h"
#include "delivery/ui/FtpUploadDialog.h"
#include "net/RemotePath.h"

#include <QLineEdit>

namespace stillwave {
namespace {

// The box's text with its backslashes tidied; the box shows the change.
std::string Tidied(QLineEdit& box)
{
    const std::string typed = box.text().toStdString();
    const std::string tidied = SlashSingleBackslashes(typed);
    if (tidied != typed)
        box.setText(QString::fromStdString(tidied));
    return tidied;
}

}  // namespace

FtpConnectionTest::FtpConnectionTest(const ConfigTree& tree, EventLog& log, UrlOpener opener)
    : tree_(tree), log_(log), opener_(std::move(opener))
{
}

QUrl FtpConnectionTest::Run(QLineEdit& ftpFolder, QLineEdit& webFolder, QWidget* parent)
{
    const std::string ftpPath = Tidied(ftpFolder);
    const std::string webPath = Tidied(webFolder);
    const std::string_view page = FtpTestPageContent();
    {
        FtpUploadDialog dialog(tree_, log_, parent);
        dialog.SetServerPort(port_);
        dialog.SetBlocks({{page.data(), static_cast<std::uint32_t>(page.size()),
                           JoinRemotePath(ftpPath, kFtpTestFileName)}});
        if (dialogHook_)
            dialogHook_(dialog);
        dialog.exec();
    }
    const std::string domain = SettingsReader(tree_).Text(SettingId::Domain);
    if (domain.empty())
        return QUrl();
    const QUrl address(QString::fromStdString(SiteAddress(domain, webPath, kFtpTestFileName)));
    if (opener_)
        opener_(address);
    return address;
}

}  // namespace stillwave
