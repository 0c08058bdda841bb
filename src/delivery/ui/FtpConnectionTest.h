#pragma once

#include "delivery/UrlOpener.h"
#include "delivery/ui/MessageSink.h"
#include "net/FtpWorker.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;

namespace stillwave {

class ConfigTree;
class EventLog;
class FtpUploadDialog;

// The folders page's "Test": tidies the backslashes of both folder boxes and uploads the test
// page into the FTP folder with the "Uploading" dialog. Then it says how the upload went: when
// the page went up, that it did and where the browser will show it, and it opens the page's web
// address (SiteAddress: the web site address typed on the page, else one built from "Domain");
// when it failed, why (the server's own reply where there is one), and no browser is opened on
// a page that is not there. A test the user cancelled says nothing more.
class FtpConnectionTest {
public:
    // The tree and the log must outlive the test.
    FtpConnectionTest(const ConfigTree& tree, EventLog& log, UrlOpener opener);

    // For tests: the server's port, a look at the dialog before it runs, and what is told.
    void SetServerPort(std::uint16_t port) { port_ = port; }
    void SetDialogHook(std::function<void(FtpUploadDialog&)> hook) { dialogHook_ = std::move(hook); }
    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }

    // Runs the test modally over `parent`; the boxes show the folders as they were used.
    // `webSite` is the web site address as typed (may be empty). The web address opened, if any.
    QUrl Run(QLineEdit& ftpFolder, QLineEdit& webFolder, const QString& webSite, QWidget* parent);

private:
    const ConfigTree& tree_;
    EventLog& log_;
    UrlOpener opener_;
    MessageSink showMessage_;
    std::uint16_t port_ = FtpWorker::kDefaultPort;
    std::function<void(FtpUploadDialog&)> dialogHook_;
};

}  // namespace stillwave
