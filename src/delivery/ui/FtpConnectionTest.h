#pragma once

#include "delivery/UrlOpener.h"
#include "net/FtpWorker.h"

#include <QUrl>

#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;

namespace stillwave {

class ConfigTree;
class EventLog;
class FtpUploadDialog;

// The folders page's "Test": tidies the backslashes of both folder boxes, uploads the test page
// into the FTP folder with the "Uploading" dialog, then (when "Domain" is set) opens the page's
// web address, "http://www." + the domain's host part + the web folder + the page, in the
// browser, which shows the page if the upload worked (and a missing page if not).
class FtpConnectionTest {
public:
    // The tree and the log must outlive the test.
    FtpConnectionTest(const ConfigTree& tree, EventLog& log, UrlOpener opener);

    // For tests: the server's port, and a look at the dialog before it runs.
    void SetServerPort(std::uint16_t port) { port_ = port; }
    void SetDialogHook(std::function<void(FtpUploadDialog&)> hook) { dialogHook_ = std::move(hook); }

    // Runs the test modally over `parent`; the boxes show the folders as they were used.
    // The web address opened, if any.
    QUrl Run(QLineEdit& ftpFolder, QLineEdit& webFolder, QWidget* parent);

private:
    const ConfigTree& tree_;
    EventLog& log_;
    UrlOpener opener_;
    std::uint16_t port_ = FtpWorker::kDefaultPort;
    std::function<void(FtpUploadDialog&)> dialogHook_;
};

}  // namespace stillwave
