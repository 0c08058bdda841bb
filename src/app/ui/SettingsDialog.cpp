#include "app/ui/SettingsDialog.h"

#include "app/ui/ArchivePage.h"
#include "app/ui/DestinationsPage.h"
#include "capture/ui/CamerasPage.h"
#include "app/ui/FoldersPage.h"
#include "app/ui/SoundsPage.h"
#include "app/ui/SvgIcon.h"
#include "app/ui/UploadingPage.h"
#include "automation/ui/AutomationPage.h"
#include "compose/ui/ScreenCaptureDialog.h"
#include "config/Settings.h"
#include "delivery/NmcliDialupService.h"
#include "delivery/ui/DialupSettingsPage.h"
#include "delivery/ui/EmailMessagePage.h"
#include "delivery/ui/EmailServerPage.h"
#include "delivery/ui/FtpConnectionTest.h"
#include "delivery/ui/FtpServerPage.h"
#include "imaging/ui/JpegSettingsPage.h"
#include "publish/DestinationFactory.h"
#include "serve/ui/LiveViewPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <type_traits>

namespace stillwave {
namespace {

struct NodeText {
    const char* name;
    int parent;        // -1: a top-level node
    const char* icon;  // in resources/icons
    bool hasPage;
};

// In tree order: children follow their parent, which the apply order relies on.
constexpr NodeText kNodes[SettingsDialog::kNodeCount] = {
    {"General", -1, "page-general", true},
    {"Publishing", -1, "page-publishing", false},
    {"FTP Server", SettingsDialog::kPublishing, "page-ftp-server", true},
    {"Folders", SettingsDialog::kPublishing, "page-folders", true},
    {"Uploading", SettingsDialog::kPublishing, "page-uploading", true},
    {"Destinations", SettingsDialog::kPublishing, "page-publishing", true},
    {"JPEG Settings", -1, "page-jpeg", true},
    {"Sounds", -1, "page-sounds", true},
    {"Dial-up Settings", -1, "page-dialup", true},
    {"E-mail", -1, "page-email", false},
    {"Server", SettingsDialog::kEmail, "page-email-server", true},
    {"Message", SettingsDialog::kEmail, "page-email-message", true},
    {"Live View", -1, "page-publishing", true},
    {"Automation", -1, "page-publishing", true},
    {"Cameras", -1, "connect", true},
    {"Archive", -1, "page-folders", true},
};

constexpr char kHelpFile[] = "Settings.htm";

// Apply for a page that stores into the settings it is given; a page whose Apply answers may
// refuse.
template <typename PageType>
std::function<bool()> ApplyOf(ConfigTree& tree, PageType* page)
{
    return [&tree, page] {
        Settings writer(tree);
        if constexpr (std::is_same_v<decltype(page->Apply(writer)), bool>) {
            return page->Apply(writer);
        } else {
            page->Apply(writer);
            return true;
        }
    };
}

}  // namespace

SettingsDialog::SettingsDialog(ConfigTree& tree, SettingsDialogParts parts, int firstNode,
                               QWidget* parent)
    : QDialog(parent),
      tree_(tree),
      parts_(std::move(parts)),
      treeView_(new QTreeWidget),
      pageArea_(new QStackedWidget),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                    QDialogButtonBox::Apply | QDialogButtonBox::Help))
{
    setWindowTitle(QStringLiteral("Settings"));
    if (!parts_.messages)
        parts_.messages = MessageBoxSink(this);

    treeView_->setObjectName(QStringLiteral("pageTree"));
    treeView_->setHeaderHidden(true);
    treeView_->setIconSize(QSize(16, 16));
    treeView_->setRootIsDecorated(true);
    treeView_->setFixedWidth(170);
    for (int node = 0; node < kNodeCount; ++node) {
        const NodeText& text = kNodes[node];
        auto* item = text.parent < 0 ? new QTreeWidgetItem(treeView_)
                                     : new QTreeWidgetItem(items_[text.parent]);
        item->setText(0, QString::fromLatin1(text.name));
        item->setIcon(0, SvgIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(text.icon))));
        item->setData(0, Qt::UserRole, node);
        items_[node] = item;
    }
    treeView_->expandAll();

    pageArea_->setObjectName(QStringLiteral("pageArea"));
    pageArea_->addWidget(new QWidget);  // what a category shows
    pageArea_->setMinimumSize(420, 340);

    ApplyButton()->setEnabled(false);
    connect(buttons_, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(ApplyButton(), &QPushButton::clicked, this, [this] { ApplyPages(); });
    connect(HelpButton(), &QPushButton::clicked, this, [this] {
        const QString file = HelpFile(CurrentNode());
        if (!file.isEmpty() && parts_.opener)
            parts_.opener(QUrl::fromLocalFile(file));
    });
    connect(treeView_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OnCurrentItemChanged(item); });

    auto* top = new QHBoxLayout;
    top->addWidget(treeView_);
    top->addWidget(pageArea_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons_);

    SelectNode(firstNode >= 0 && firstNode < kNodeCount ? firstNode : kGeneral);
}

SettingsDialog::~SettingsDialog() = default;

int SettingsDialog::NodeOf(SettingsPage page)
{
    switch (page) {
    case SettingsPage::General: return kGeneral;
    case SettingsPage::FtpServer: return kFtpServer;
    case SettingsPage::JpegSettings: return kJpeg;
    case SettingsPage::Sounds: return kSounds;
    case SettingsPage::DialUp: return kDialup;
    case SettingsPage::EmailServer: return kEmailServer;
    }
    return kGeneral;
}

int SettingsDialog::CurrentNode() const
{
    const QTreeWidgetItem* item = treeView_->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void SettingsDialog::SelectNode(int node)
{
    if (node >= 0 && node < kNodeCount)
        treeView_->setCurrentItem(items_[node]);
}

QWidget* SettingsDialog::Page(int node) const
{
    return node >= 0 && node < kNodeCount ? pages_[node] : nullptr;
}

QPushButton* SettingsDialog::ApplyButton() const
{
    return buttons_->button(QDialogButtonBox::Apply);
}

QPushButton* SettingsDialog::HelpButton() const
{
    return buttons_->button(QDialogButtonBox::Help);
}

QString SettingsDialog::HelpFile(int node) const
{
    if (node < 0 || node >= kNodeCount || !kNodes[node].hasPage || parts_.helpFolder.isEmpty())
        return {};
    return parts_.helpFolder + QLatin1Char('/') + QLatin1String(kHelpFile);
}

void SettingsDialog::OnCurrentItemChanged(QTreeWidgetItem* item)
{
    const int node = item ? item->data(0, Qt::UserRole).toInt() : -1;
    const bool hasPage = node >= 0 && node < kNodeCount && kNodes[node].hasPage;
    HelpButton()->setVisible(hasPage);
    HelpButton()->setEnabled(hasPage && QFileInfo(HelpFile(node)).isFile());
    if (!hasPage) {
        pageArea_->setCurrentIndex(0);
        return;
    }
    if (!pages_[node]) {
        pages_[node] = CreatePage(node);
        pageArea_->addWidget(pages_[node]);
    }
    pageArea_->setCurrentWidget(pages_[node]);
}

QWidget* SettingsDialog::CreatePage(int node)
{
    const Settings settings(tree_);
    switch (node) {
    case kGeneral:
        return Hosted(node, new GeneralPage(settings, parts_.autostart, parts_.programPath,
                                            parts_.frameRate));
    case kFtpServer: {
        auto* page = new FtpServerPage;
        page->Load(settings);
        WatchForChanges(*page);
        apply_[node] = ApplyOf(tree_, page);
        return page;
    }
    case kFolders: {
        FoldersPage::TestRunner test;
        if (parts_.log)
            test = [this](QLineEdit& ftpFolder, QLineEdit& webFolder, const QString& webSite) {
                FtpConnectionTest connectionTest(tree_, *parts_.log, parts_.opener);
                if (parts_.messages)
                    connectionTest.SetMessageSink(parts_.messages);
                connectionTest.Run(ftpFolder, webFolder, webSite, this);
            };
        return Hosted(node, new FoldersPage(settings, std::move(test)));
    }
    case kUploading: {
        UploadingPage::ScreenShotSettings screenShot;
        if (parts_.log)
            screenShot = [this](QWidget* over) {
                Settings writer(tree_);
                ScreenCaptureDialog(writer, *parts_.log, over).exec();
            };
        auto* page = Hosted(node, new UploadingPage(settings, std::move(screenShot)));
        page->SetMessageSink(parts_.messages);
        return page;
    }
    case kDestinations: {
        auto* page = new DestinationsPage(tree_, CurlOptionsFrom(settings, parts_.programFolder));
        page->SetMessageSink(parts_.messages);
        connect(page, &DestinationsPage::Modified, this, &SettingsDialog::OnModified);
        apply_[node] = [this, page] {
            page->Apply(tree_);
            return true;
        };
        return page;
    }
    case kCameras: {
        auto* page = new CamerasPage(tree_);
        connect(page, &CamerasPage::Modified, this, &SettingsDialog::OnModified);
        apply_[node] = [this, page] {
            page->Apply(tree_);
            return true;
        };
        return page;
    }
    case kJpeg:
        return Hosted(node, new JpegSettingsPage(settings));
    case kSounds:
        return Hosted(node, new SoundsPage(settings));
    case kDialup:
        if (!parts_.dialup)
            parts_.dialup = std::make_shared<NmcliDialupService>();
        return Hosted(node, new DialupSettingsPage(settings, *parts_.dialup));
    case kEmailServer:
        return Watched(node, new EmailServerPage(tree_));
    case kEmailMessage:
    {
        auto* page = Watched(node, new EmailMessagePage(tree_, parts_.sendEmailTest));
        // "Test" says the settings will be saved: all of them, as Apply would.
        page->SetApplyAll([this] { return ApplyPages(); });
        return page;
    }
    case kLiveView: {
        auto* page = new LiveViewPage(tree_);
        connect(page, &LiveViewPage::Modified, this, &SettingsDialog::OnModified);
        apply_[node] = [page] {
            page->Apply();
            return true;
        };
        return page;
    }
    case kAutomation: {
        auto* page = Hosted(node, new AutomationPage(settings));
        page->SetMessageSink(parts_.messages);
        return page;
    }
    case kArchive: {
        auto* page = Hosted(node, new ArchivePage(settings));
        page->SetMessageSink(parts_.messages);
        return page;
    }
    default:
        return nullptr;
    }
}

template <typename PageType>
PageType* SettingsDialog::Hosted(int node, PageType* page)
{
    connect(page, &PageType::Modified, this, &SettingsDialog::OnModified);
    apply_[node] = ApplyOf(tree_, page);
    return page;
}

// The e-mail pages keep the tree themselves, load on request and report no changes.
template <typename PageType>
PageType* SettingsDialog::Watched(int node, PageType* page)
{
    page->Load();
    WatchForChanges(*page);
    apply_[node] = [page] {
        page->Apply();
        return true;
    };
    return page;
}

// For the pages that do not report changes themselves: any edit, click or choice the user makes
// in them counts as one.
void SettingsDialog::WatchForChanges(QWidget& page)
{
    for (QLineEdit* edit : page.findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, &SettingsDialog::OnModified);
    for (QPlainTextEdit* edit : page.findChildren<QPlainTextEdit*>())
        connect(edit, &QPlainTextEdit::textChanged, this, &SettingsDialog::OnModified);
    for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
        if (button->isCheckable())
            connect(button, &QAbstractButton::clicked, this, &SettingsDialog::OnModified);
    for (QComboBox* box : page.findChildren<QComboBox*>())
        connect(box, &QComboBox::activated, this, &SettingsDialog::OnModified);
}

void SettingsDialog::OnModified()
{
    ApplyButton()->setEnabled(true);
}

bool SettingsDialog::ApplyPages()
{
    // A page that would refuse is asked first, so a refusal leaves every setting as it was.
    if (auto* uploading = qobject_cast<UploadingPage*>(pages_[kUploading]);
        uploading && !uploading->CheckInterval())
        return false;
    if (auto* automation = qobject_cast<AutomationPage*>(pages_[kAutomation]);
        automation && !automation->CheckValues())
        return false;
    for (int node = 0; node < kNodeCount; ++node)
        if (apply_[node])
            apply_[node]();
    ApplyButton()->setEnabled(false);
    if (parts_.applied)
        parts_.applied();
    return true;
}

void SettingsDialog::accept()
{
    if (ApplyPages())
        QDialog::accept();
}

}  // namespace stillwave
