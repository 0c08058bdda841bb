#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace stillwave {

class MainWindow;

// The Help menu's ways out of the program: the help pages ("Help/Index.htm" in the data
// folder), a new e-mail to the support address and the web site, each opened with the user's
// default program.
class HelpCommands : public QObject {
    Q_OBJECT
public:
    // Opens a file or an address; true when a program took it. Tests pass a recorder.
    using Opener = std::function<bool(const QUrl& address)>;
    // Tells the user something went wrong (a message box in the program).
    using Notice = std::function<void(const QString& text)>;

    HelpCommands(MainWindow& window, QString dataFolder, QString supportEmail, QString webSite,
                 Opener opener = {}, Notice notice = {});

    QUrl ContentsAddress() const;
    QUrl SupportAddress() const;
    QUrl WebSiteAddress() const;

private:
    void Open(const QUrl& address);

    QString dataFolder_;
    QString supportEmail_;
    QString webSite_;
    Opener opener_;
    Notice notice_;
};

}  // namespace stillwave
