#include "app/ui/HelpCommands.h"

#include "app/ui/MainWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace stillwave {

HelpCommands::HelpCommands(MainWindow& window, QString dataFolder, QString supportEmail,
                           QString webSite, Opener opener, Notice notice)
    : QObject(&window),
      dataFolder_(std::move(dataFolder)),
      supportEmail_(std::move(supportEmail)),
      webSite_(std::move(webSite)),
      opener_(std::move(opener)),
      notice_(std::move(notice))
{
    if (!opener_)
        opener_ = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
    if (!notice_) {
        notice_ = [&window](const QString& text) {
            QMessageBox::warning(&window, QStringLiteral("Orvello Stillwave"), text);
        };
    }
    window.SetHelpAddresses(supportEmail_, webSite_);
    connect(&window, &MainWindow::HelpContentsRequested, this, [this] {
        const QUrl contents = ContentsAddress();
        if (!QFileInfo(contents.toLocalFile()).isFile()) {
            notice_(QStringLiteral("The help pages are missing:\n%1").arg(contents.toLocalFile()));
            return;
        }
        Open(contents);
    });
    connect(&window, &MainWindow::SupportEmailRequested, this, [this] { Open(SupportAddress()); });
    connect(&window, &MainWindow::WebSiteRequested, this, [this] { Open(WebSiteAddress()); });
}

QUrl HelpCommands::ContentsAddress() const
{
    return QUrl::fromLocalFile(QDir(dataFolder_).filePath(QStringLiteral("Help/Index.htm")));
}

QUrl HelpCommands::SupportAddress() const
{
    QUrl address;
    address.setScheme(QStringLiteral("mailto"));
    address.setPath(supportEmail_);
    return address;
}

QUrl HelpCommands::WebSiteAddress() const
{
    // "www.example.org" is how people write a web address; it still needs its scheme.
    return QUrl::fromUserInput(webSite_);
}

void HelpCommands::Open(const QUrl& address)
{
    if (!opener_(address))
        notice_(QStringLiteral("No program could open %1").arg(address.toDisplayString()));
}

}  // namespace stillwave
