#include "delivery/ui/FtpConnectionTest.h"

#include "config/Settings.h"
#include "delivery/DomainHost.h"
#include "delivery/FtpTestPage.h"
#include "delivery/ui/FtpUploadDialog.h"
#include "net/RemotePath.h"

#include <QLineEdit>

namespace stillwave {
namespace {

constexpr char kTitle[] = "FTP Test";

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

QUrl FtpConnectionTest::Run(QLineEdit& ftpFolder, QLineEdit& webFolder, const QString& webSite,
                            QWidget* parent)
{
    const std::string ftpPath = Tidied(ftpFolder);
    const std::string webPath = Tidied(webFolder);
    const std::string remote = JoinRemotePath(ftpPath, kFtpTestFileName);
    const std::string_view page = FtpTestPageContent();
    bool uploaded = false;
    QString failure;
    {
        FtpUploadDialog dialog(tree_, log_, parent);
        dialog.SetServerPort(port_);
        dialog.SetBlocks({{page.data(), static_cast<std::uint32_t>(page.size()), remote}});
        if (dialogHook_)
            dialogHook_(dialog);
        dialog.exec();
        uploaded = dialog.Completed();
        failure = dialog.FailureText();
    }
    const MessageSink tell = showMessage_ ? showMessage_ : MessageBoxSink(parent);
    if (!uploaded) {
        if (!failure.isEmpty())
            tell(QMessageBox::Warning, QString::fromLatin1(kTitle),
                 QStringLiteral("The test page could not be uploaded.\n\n") + failure);
        return QUrl();
    }
    const std::string address =
        SiteAddress(SettingsReader(tree_).Text(SettingId::Domain), webSite.toStdString(), webPath,
                    kFtpTestFileName);
    QString text = QStringLiteral("The test page was uploaded to the FTP server as \"%1\".")
                       .arg(QString::fromStdString(remote));
    if (!address.empty())
        text += QStringLiteral("\n\nYour browser will now show it from:\n%1")
                    .arg(QString::fromStdString(address));
    tell(QMessageBox::Information, QString::fromLatin1(kTitle), text);
    if (address.empty())
        return QUrl();
    const QUrl url(QString::fromStdString(address));
    if (opener_)
        opener_(url);
    return url;
}

}  // namespace stillwave
