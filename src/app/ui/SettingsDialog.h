#pragma once

#include "app/ui/Commands.h"
#include "app/ui/GeneralPage.h"
#include "delivery/UrlOpener.h"
#include "delivery/ui/EmailMessagePage.h"
#include "delivery/ui/MessageSink.h"
#include "platform/LoginAutostart.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QDialogButtonBox;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace stillwave {

class ConfigTree;
class DialupService;
class EventLog;

// What the pages need besides the settings: the parts of the running program they reach.
struct SettingsDialogParts {
    EventLog* log = nullptr;                 // the FTP test and the screen capture dialog
    std::shared_ptr<DialupService> dialup;   // the dial-up page's list; NetworkManager's if none
    LoginAutostart autostart;                // the General page's log-in entry
    std::string programPath;                 // this program, empty when unknown
    GeneralPage::FrameRateSink frameRate;    // the running frame-grab worker's rate
    EmailMessagePage::TestSender sendEmailTest;  // the e-mail message page's "Test"
    QString helpFolder;                      // holds the pages' help files
    UrlOpener opener;                        // help files and the FTP test's page
    MessageSink messages;                    // none: message boxes over the dialog
    std::string programFolder;               // the Destinations test's known-hosts file
    std::function<void()> applied;           // after the pages applied (OK or Apply)
};

// "Settings": a tree of pages on the left, the chosen page on the right, and OK, Cancel, Apply
// and Help. A page is made the first time it is shown and only pages made receive apply, so a
// page never shown leaves its settings exactly as they were. The running workers read the
// settings at each pass, so what is applied takes effect without a restart.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The nodes, in tree order; a category groups the nodes under it and has no page.
    enum Node : int {
        kGeneral, kPublishing, kFtpServer, kFolders, kUploading, kDestinations, kJpeg, kSounds, kDialup,
        kEmail, kEmailServer, kEmailMessage, kLiveView, kAutomation, kCameras, kArchive,
        kNodeCount
    };

    SettingsDialog(ConfigTree& tree, SettingsDialogParts parts, int firstNode,
                   QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The node a command opens the dialog at.
    static int NodeOf(SettingsPage page);

    int CurrentNode() const;
    void SelectNode(int node);
    // The node's page, null before it was first shown or for a category.
    QWidget* Page(int node) const;
    QPushButton* ApplyButton() const;
    QPushButton* HelpButton() const;

    // Sends apply to every page made, in tree order, then disables Apply. False, applying
    // nothing, when a page refuses what it holds (it has told the user).
    bool ApplyPages();

    void accept() override;

private:
    QWidget* CreatePage(int node);
    // Hosts a page that reports its changes (Modified) and applies to the settings it is given.
    template <typename PageType>
    PageType* Hosted(int node, PageType* page);
    // Hosts a page that keeps the tree itself and reports no changes.
    template <typename PageType>
    PageType* Watched(int node, PageType* page);
    void OnCurrentItemChanged(QTreeWidgetItem* item);
    void WatchForChanges(QWidget& page);
    void OnModified();
    QString HelpFile(int node) const;

    ConfigTree& tree_;
    SettingsDialogParts parts_;
    QTreeWidget* treeView_;
    QStackedWidget* pageArea_;
    QDialogButtonBox* buttons_;
    std::array<QTreeWidgetItem*, kNodeCount> items_{};
    std::array<QWidget*, kNodeCount> pages_{};
    std::array<std::function<bool()>, kNodeCount> apply_{};
};

}  // namespace stillwave
