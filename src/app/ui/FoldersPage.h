#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace stillwave {

class Settings;
class SettingsReader;

// The "Folders" page: the publishing folder on the FTP server ("RootDirectory"), the web path
// of the same folder ("HtmlRootDirectory") and, for a site not seen at "www." + the FTP
// server's domain, the site's own web address ("WebSiteUrl"), with a "Test" that uploads a
// page there.
class FoldersPage : public QWidget {
    Q_OBJECT
public:
    // Runs the connection test on the two folder boxes (which it may tidy) and the web site
    // address as typed; none disables "Test".
    using TestRunner =
        std::function<void(QLineEdit& ftpFolder, QLineEdit& webFolder, const QString& webSite)>;

    FoldersPage(const SettingsReader& settings, TestRunner test, QWidget* parent = nullptr);

    // Tidies both folder boxes (a single backslash becomes "/", longer runs stay) and stores
    // them with the web site address.
    void Apply(Settings& settings);

Q_SIGNALS:
    // The user changed something; the settings dialog enables its Apply button.
    void Modified();

private:
    void OnFtpEdited(const QString& text);

    TestRunner test_;
    QLineEdit* ftpFolder_;
    QLineEdit* webFolder_;
    QLineEdit* webSite_;
    QPushButton* testButton_;
    QString previousFtp_;  // what the FTP box held before the edit being handled
};

}  // namespace stillwave
