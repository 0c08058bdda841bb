/*
 * Keeps a list of destinations in memory, shows it as a table and tests one of them in the
 * background. The constructor reads the list from the configuration; Add, Edit and Remove change
 * destinations_, rebuild the table with Fill() and emit Modified(), and Apply() alone writes back.
 * A test runs on tester_ and posts its end through relay_ to OnTestDone(), which joins the thread
 * and shows the answer. Testing() is true from the start of the thread until that join, and no
 * second test may start in between.
 */
#include "app/ui/DestinationsPage.h"

#include "app/ui/DestinationEditDialog.h"
#include "config/ConfigTree.h"
#include "platform/CallRelay.h"
#include "publish/DestinationFactory.h"
#include "publish/SftpDestination.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

// Title of the message boxes and of the host key question alike.
constexpr char kTitle[] = "Destinations";
constexpr char kTestText[] = "A test upload from Stillwave; it may be deleted.\n";

// Auto-default is off so that, inside a dialog, Enter does not press one of these buttons just
// because it has the focus.
QPushButton* Button(const char* text, const char* name)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DestinationsPage::DestinationsPage(const ConfigTree& tree, CurlOptions options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      list_(new QTreeWidget),
      edit_(Button("&Edit...", "edit")),
      remove_(Button("&Remove", "remove")),
      test_(Button("&Test", "test")),
      relay_(new CallRelay(this))
{
    // The default question, which SetQuestion() can replace. No is preselected, and closing the
    // box also counts as no, so only a clear Yes returns true.
    ask_ = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    // Numbers start at 1 and the first missing one ends the list: with groups 1, 2 and 4 the loop
    // stops at 3, and 4 is not loaded.
    for (int number = 1;; ++number) {
        std::optional<DestinationSettings> settings = DestinationSettings::Read(tree, number);
        if (!settings)
            break;
        destinations_.push_back(std::move(*settings));
    }

    list_->setObjectName(QStringLiteral("destinations"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Kind"), QStringLiteral("URL"),
                            QStringLiteral("Enabled")});
    // Only the URL column takes up spare width; otherwise the last column would stretch as well.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Add needs no member: it works without a chosen row, so it is never disabled.
    auto* add = Button("A&dd...", "add");

    auto* hint = new QLabel(QStringLiteral(
        "Every publishing cycle also uploads the picture to each enabled destination here, "
        "beside the FTP server.  \"Test\" uploads a small file to the chosen one."));
    hint->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(test_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(hint);

    connect(add, &QPushButton::clicked, this, &DestinationsPage::OnAdd);
    connect(edit_, &QPushButton::clicked, this, &DestinationsPage::OnEdit);
    connect(remove_, &QPushButton::clicked, this, &DestinationsPage::OnRemove);
    connect(test_, &QPushButton::clicked, this, &DestinationsPage::OnTest);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &DestinationsPage::OnEdit);
    // Follows the user's moves through the list. Test has one condition more than the others, as
    // only one test may run at a time.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        const bool chosen = Chosen() >= 0;
        edit_->setEnabled(chosen);
        remove_->setEnabled(chosen);
        test_->setEnabled(chosen && !Testing());
    });
    Fill();
}

// The thread uses this page's options_, so it must end before the members go, and destroying a
// std::thread that is still joinable would end the program. Abandon() comes first so that the join
// need not wait for the whole transfer.
DestinationsPage::~DestinationsPage()
{
    if (testing_)
        testing_->Abandon();
    if (tester_.joinable())
        tester_.join();
}

// Rebuilds the rows from destinations_ and keeps the chosen position where it can.
void DestinationsPage::Fill()
{
    // Read before clear(), which takes the current item away.
    const int chosen = Chosen();
    list_->clear();
    for (std::size_t i = 0; i < destinations_.size(); ++i) {
        const DestinationSettings& settings = destinations_[i];
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(i + 1));
        item->setText(1, QString::fromStdString(settings.kind));
        // Never the password, not even one written into the URL.
        item->setText(2, QString::fromStdString(settings.SafeUrl()));
        item->setText(3, settings.enabled ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    const int count = list_->topLevelItemCount();
    // With the last of three rows removed, chosen is 2 and count is 2, so row 1 is selected. With
    // nothing chosen, -1 becomes row 0.
    if (count > 0)
        list_->setCurrentItem(list_->topLevelItem(std::clamp(chosen, 0, count - 1)));
    // Set here as well as in the currentItemChanged handler: when the page opens with an empty
    // list the current item never changes, and the buttons would stay enabled.
    const bool any = count > 0;
    edit_->setEnabled(any);
    remove_->setEnabled(any);
    test_->setEnabled(any && !Testing());
}

// Fill() adds the rows in the order of destinations_, so the row number is also the index there;
// -1 when no row is current.
int DestinationsPage::Chosen() const
{
    QTreeWidgetItem* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(item) : -1;
}

// Changes `settings` only when the dialog is accepted; on false they are as before.
bool DestinationsPage::Edit(DestinationSettings& settings)
{
    DestinationEditDialog dialog(settings, this);
    if (dialogHook_)
        dialogHook_(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.Result();
    return true;
}

void DestinationsPage::OnAdd()
{
    DestinationSettings settings;
    settings.kind = std::string(DestinationSettings::kKinds[0]);
    if (!Edit(settings))
        return;
    destinations_.push_back(std::move(settings));
    Fill();
    // Fill() kept the earlier row chosen, so the new one, which is last, is selected here.
    list_->setCurrentItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    Q_EMIT Modified();
}

// Works on a copy, so a cancelled dialog leaves the list alone. Accepting without a change emits
// no Modified() either.
void DestinationsPage::OnEdit()
{
    const int chosen = Chosen();
    if (chosen < 0)
        return;
    DestinationSettings settings = destinations_[chosen];
    if (!Edit(settings) || settings == destinations_[chosen])
        return;
    destinations_[chosen] = std::move(settings);
    Fill();
    Q_EMIT Modified();
}

// Later rows move up by one. A test still running on the removed destination goes on, since it has
// its own copy of the settings.
void DestinationsPage::OnRemove()
{
    const int chosen = Chosen();
    if (chosen < 0)
        return;
    destinations_.erase(destinations_.begin() + chosen);
    Fill();
    Q_EMIT Modified();
}

void DestinationsPage::OnTest()
{
    const int chosen = Chosen();
    if (chosen < 0 || Testing())
        return;
    // As the page holds it, applied or not, and whether or not it is switched on.
    StartTest(destinations_[chosen]);
}

// Must be called with no test running: assigning to tester_ while it is joinable would end the
// program. OnTest() checks this, and OnTestDone() joins before it can lead back here.
void DestinationsPage::StartTest(const DestinationSettings& settings)
{
    std::shared_ptr<Destination> destination = MakeDestination(settings, options_);
    // No thread is started in this case, so Testing() stays false; OfferHostKey() relies on that.
    if (!destination) {
        Show(QMessageBox::Warning, QStringLiteral("Unknown kind \"%1\".")
                                       .arg(QString::fromStdString(settings.kind)));
        return;
    }
    // Shared with the thread, so that the destructor can call Abandon() on the connection while
    // the thread is using it.
    testing_ = destination;
    test_->setEnabled(false);
    // The thread gets its own copy of the settings, so editing or removing the row meanwhile does
    // not affect it.
    tester_ = std::thread([this, settings, destination, poster = relay_->Poster()] {
        // The result of Open() stands unless it was Done; only then is the file uploaded, and the
        // result of Put() replaces it. Close() follows in both cases.
        TestEnd end{settings, destination->Open(), std::nullopt, nullptr};
        if (end.result.outcome == JobOutcome::Done)
            end.result = destination->Put(kTestFileName, kTestText);
        destination->Close();
        // An SFTP server refused for its host key has shown the key: it is offered as it came,
        // without connecting again.
        const auto sftp = std::dynamic_pointer_cast<SftpDestination>(destination);
        // The cast gives null for a destination that is not SFTP, and those end without an offer.
        if (sftp && end.result.outcome == JobOutcome::Failed) {
            if (const std::optional<HostKey> key = sftp->RefusedHostKey()) {
                // Travels with the result, so that OfferHostKey() can store the key through the
                // same object that assessed it.
                end.trust = std::make_shared<HostKeyTrust>(settings, options_);
                end.offer = end.trust->Assess(*key);
            }
        }
        // Dropped when the page is gone meanwhile (the relay goes with it).
        poster.Post([this, end] { OnTestDone(end); });
    });
}

// Posting this call is the thread's last step, so the join hardly waits. It has to come first:
// Testing() is false only afterwards, and a new test may then be started from here.
void DestinationsPage::OnTestDone(const TestEnd& end)
{
    if (tester_.joinable())
        tester_.join();
    testing_.reset();
    test_->setEnabled(Chosen() >= 0);
    // Without an offer the standing is Unreachable, which matches neither key branch below, so the
    // failure's own reason is shown.
    const HostKeyOffer::Standing standing =
        end.offer ? end.offer->standing : HostKeyOffer::Standing::Unreachable;
    if (end.result.outcome == JobOutcome::Done) {
        Show(QMessageBox::Information, QStringLiteral("OK"));
    } else if (end.result.outcome == JobOutcome::Abandoned) {
        Show(QMessageBox::Warning, QStringLiteral("The test was abandoned."));
    } else if (standing == HostKeyOffer::Standing::Unknown) {
        if (OfferHostKey(end))
            return;  // tested again; that test's end says how it went
    } else if (standing == HostKeyOffer::Standing::Changed) {
        Show(QMessageBox::Warning,
             QString::fromStdString(HostKeyTrust::Describe(*end.offer) + "\n" +
                                    end.trust->ChangedAdvice(*end.offer) + " and test again."));
    } else {
        Show(QMessageBox::Warning, QString::fromStdString(end.result.reason));
    }
    // Reached once for a test and its repeat together, because the return above skips it when a
    // second test has started.
    Q_EMIT TestFinished();
}

// Needs end.offer and end.trust to be set, which holds when the standing is Unknown, as that can
// only come from an offer.
bool DestinationsPage::OfferHostKey(const TestEnd& end)
{
    const std::string question =
        HostKeyTrust::Describe(*end.offer) +
        "\nTrust this key only if the server's own fingerprint is the same "
        "(ssh-keygen -lf on the server's host key). Trust it?";
    if (!ask_(QString::fromLatin1(kTitle), QString::fromStdString(question))) {
        Show(QMessageBox::Warning, QStringLiteral("The key was not trusted; nothing was stored."));
        return false;
    }
    std::string reason;
    if (!end.trust->Trust(*end.offer, &reason)) {
        Show(QMessageBox::Warning, QString::fromStdString(reason));
        return false;
    }
    // Uses the settings that were tested, not the chosen row, which may have changed since.
    StartTest(end.settings);
    return Testing();
}

// Goes to the sink when one is set, otherwise to a modal box that returns once the user closes it.
void DestinationsPage::Show(QMessageBox::Icon icon, const QString& text)
{
    if (showMessage_)
        showMessage_(icon, QString::fromLatin1(kTitle), text);
    else
        QMessageBox(icon, QString::fromLatin1(kTitle), text, QMessageBox::Ok, this).exec();
}

// Numbers the destinations from 1 in list order and writes each to a group emptied first. With two
// in the list and four groups stored, 1 and 2 are rewritten, 3 and 4 deleted, and the failed
// delete of 5 ends the last loop.
void DestinationsPage::Apply(ConfigTree& tree)
{
    int number = 0;
    for (DestinationSettings& settings : destinations_) {
        settings.number = ++number;
        // A group left from before holds only what is written now.
        tree.DeleteGroup(DestinationSettings::GroupName(number));
        settings.Write(tree);
    }
    while (tree.DeleteGroup(DestinationSettings::GroupName(++number))) {
    }
}

}  // namespace stillwave
