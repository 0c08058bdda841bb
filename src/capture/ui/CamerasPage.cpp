/*
 * Lets the user edit the list of network cameras and the settings for lost ones, and test a camera
 * on a worker thread. Edits change only cameras_ and the widgets, announced by Modified(), until
 * Apply() writes them to a tree. Rows in list_ follow cameras_ by index, so a change to the vector
 * is followed by Fill(). A test runs from OnTest() through the relay to OnTestDone(), which joins
 * the thread; testing_ keeps the device reachable in between so that the destructor can abandon
 * it.
 */
#include "capture/ui/CamerasPage.h"

#include "capture/ui/CameraEditDialog.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/CallRelay.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

constexpr char kTitle[] = "Cameras";

QPushButton* Button(const char* text, const char* name)
{
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QLatin1String(name));
    // Inside a dialog, Qt would otherwise let Enter press one of these buttons in place of the
    // dialog's default.
    button->setAutoDefault(false);
    return button;
}

// The range is set before the value because a spin box clips to its range: with Qt's default of 0
// to 99, a stored 600 would become 99. A stored value outside least to most is still clipped.
QSpinBox* Spin(const char* name, SettingId id, const SettingsReader& settings, int least,
               int most)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(least, most);
    box->setValue(static_cast<int>(settings.Number(id)));
    return box;
}

// One picture in a window of its own, at most 640 pixels wide.
void ShowPicture(const QImage& picture, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromLatin1(kTitle));
    auto* label = new QLabel;
    // Only the preview shrinks; the label below gives the true size. A 1920 x 1080 picture is
    // drawn at 640 x 360 and labelled "1920 x 1080".
    const QImage shown = picture.width() > 640 ? picture.scaledToWidth(640) : picture;
    label->setPixmap(QPixmap::fromImage(shown));
    auto* size = new QLabel(QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(size);
    layout->addWidget(buttons);
    dialog.exec();
}

}  // namespace

CamerasPage::CamerasPage(const ConfigTree& tree, QWidget* parent)
    : QWidget(parent),
      cameras_(NetworkCameraSettings::ReadAll(tree)),
      list_(new QTreeWidget),
      edit_(Button("&Edit...", "edit")),
      remove_(Button("&Remove", "remove")),
      test_(Button("&Test", "test")),
      relay_(new CallRelay(this))
{
    const SettingsReader settings(tree);
    lostSeconds_ = Spin("lostSeconds", SettingId::CameraLostSeconds, settings, 1, 3600);
    settleFrames_ = Spin("settleFrames", SettingId::SettleFrames, settings, 0, 1000);
    publishWhileLost_ = new QCheckBox(QStringLiteral("&Publish the last picture, marked"));
    publishWhileLost_->setObjectName(QStringLiteral("publishWhileLost"));
    publishWhileLost_->setChecked(settings.Switch(SettingId::PublishWhileLost));

    list_->setObjectName(QStringLiteral("cameras"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("URL")});
    list_->header()->setStretchLastSection(true);
    auto* add = Button("A&dd...", "add");
    auto* hint = new QLabel(QStringLiteral(
        "Network cameras are listed after the local devices when you connect to a video "
        "device.  \"Test\" connects to the chosen one and shows a picture."));
    hint->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(test_);
    auto* lost = new QFormLayout;
    lost->addRow(QStringLiteral("Camera lost after no picture for (&seconds)"), lostSeconds_);
    lost->addRow(QStringLiteral("While lost"), publishWhileLost_);
    lost->addRow(QStringLiteral("Pictures motion detection &ignores after a connect"),
                 settleFrames_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(hint);
    layout->addLayout(lost);

    connect(add, &QPushButton::clicked, this, &CamerasPage::OnAdd);
    connect(edit_, &QPushButton::clicked, this, &CamerasPage::OnEdit);
    connect(remove_, &QPushButton::clicked, this, &CamerasPage::OnRemove);
    connect(test_, &QPushButton::clicked, this, &CamerasPage::OnTest);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &CamerasPage::OnEdit);
    // Also runs while Fill() rebuilds the list, so it has to cope with no row being chosen.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        const bool chosen = Chosen() >= 0;
        edit_->setEnabled(chosen);
        remove_->setEnabled(chosen);
        test_->setEnabled(chosen && !Testing());
    });
    // Connected after the stored values were set, so loading the page does not report a
    // modification.
    connect(lostSeconds_, &QSpinBox::valueChanged, this, &CamerasPage::Modified);
    connect(settleFrames_, &QSpinBox::valueChanged, this, &CamerasPage::Modified);
    connect(publishWhileLost_, &QCheckBox::toggled, this, &CamerasPage::Modified);
    Fill();
}

// The test is abandoned before the join, which blocks until the worker ends. The join cannot be
// left out: destroying a std::thread that is still joinable terminates the program.
CamerasPage::~CamerasPage()
{
    if (testing_)
        testing_->Abandon();
    if (tester_.joinable())
        tester_.join();
}

void CamerasPage::Fill()
{
    // Read before clear(), which drops the current row.
    const int chosen = Chosen();
    list_->clear();
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(i + 1));
        item->setText(1, QString::fromStdString(cameras_[i].name));
        // Never the password, not even one written into the URL.
        item->setText(2, QString::fromStdString(cameras_[i].SafeUrl()));
    }
    const int count = list_->topLevelItemCount();
    // Keeps the same position where possible: removing the last of three rows leaves chosen at 2
    // and a count of 2, so row 1 is selected. With nothing chosen before, -1 becomes row 0.
    if (count > 0)
        list_->setCurrentItem(list_->topLevelItem(std::clamp(chosen, 0, count - 1)));
    // Set here as well because an empty list selects no row, and the buttons must then be off.
    const bool any = count > 0;
    edit_->setEnabled(any);
    remove_->setEnabled(any);
    test_->setEnabled(any && !Testing());
}

// Gives the index into cameras_ of the current row, or -1 without one; callers check for that
// before indexing.
int CamerasPage::Chosen() const
{
    QTreeWidgetItem* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(item) : -1;
}

// Changes settings only when the dialog is accepted. The hook runs before exec(), which does not
// return until the dialog closes.
bool CamerasPage::Edit(NetworkCameraSettings& settings)
{
    CameraEditDialog dialog(settings, this);
    if (dialogHook_)
        dialogHook_(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.Result();
    return true;
}

void CamerasPage::OnAdd()
{
    NetworkCameraSettings settings;
    if (!Edit(settings))
        return;
    cameras_.push_back(std::move(settings));
    Fill();
    // Fill() restores the earlier selection, so the new camera, always last, is selected
    // afterwards.
    list_->setCurrentItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    Q_EMIT Modified();
}

void CamerasPage::OnEdit()
{
    const int chosen = Chosen();
    if (chosen < 0)
        return;
    NetworkCameraSettings settings = cameras_[chosen];
    // Accepting the dialog without a change leaves the page unmodified.
    if (!Edit(settings) || settings == cameras_[chosen])
        return;
    cameras_[chosen] = std::move(settings);
    Fill();
    Q_EMIT Modified();
}

void CamerasPage::OnRemove()
{
    const int chosen = Chosen();
    if (chosen < 0)
        return;
    cameras_.erase(cameras_.begin() + chosen);
    // The whole list is rebuilt because the cameras after the removed one move up and their
    // numbers change.
    Fill();
    Q_EMIT Modified();
}

void CamerasPage::OnTest()
{
    const int chosen = Chosen();
    if (chosen < 0 || Testing())
        return;
    // As the page holds it, applied or not.
    auto camera = std::make_shared<NetworkCameraDevice>(cameras_[chosen]);
    // Shared with the worker, so the device lives until both sides have let go of it.
    testing_ = camera;
    test_->setEnabled(false);
    // The worker touches no widget: it uses only the camera and the poster, taken here before the
    // thread starts, and this is used only inside the posted call.
    tester_ = std::thread([this, camera, poster = relay_->Poster()] {
        QImage picture;
        std::string reason;
        if (!camera->Open())
            reason = camera->LastError();
        else if (!camera->GrabFrame(picture))
            reason = "no picture came";
        // Runs after a failed open or grab too, and after LastError() has been read.
        camera->Close();
        // Dropped when the page is gone meanwhile (the relay goes with it).
        poster.Post([this, picture, reason] { OnTestDone(picture, reason); });
    });
}

void CamerasPage::OnTestDone(const QImage& picture, const std::string& reason)
{
    // Posting is the worker's last step, so this wait is short. It must happen before the next
    // test, since assigning to a joinable std::thread terminates the program.
    if (tester_.joinable())
        tester_.join();
    testing_.reset();
    // Asks for the selection again because the list may have changed or become empty during the
    // test.
    test_->setEnabled(Chosen() >= 0);
    const QString why = QString::fromStdString(reason);
    // A sink, when set, receives the result in place of any window, so nothing blocks on the user.
    if (testSink_)
        testSink_(picture, why);
    else if (!picture.isNull())
        ShowPicture(picture, this);
    else
        QMessageBox(QMessageBox::Warning, QString::fromLatin1(kTitle),
                    QStringLiteral("No picture: %1").arg(why), QMessageBox::Ok, this)
            .exec();
    // Comes after the window has been closed, since both kinds run modally through exec().
    Q_EMIT TestFinished();
}

void CamerasPage::Apply(ConfigTree& tree)
{
    // A group left from before holds only what is written now.
    for (std::size_t i = 0; i < cameras_.size(); ++i)
        tree.DeleteGroup(NetworkCameraSettings::GroupName(static_cast<int>(i) + 1));
    // Has to follow the deletions, which would otherwise remove the groups just written. Group
    // numbers start at 1, like the "#" column, so cameras_[0] belongs to group 1.
    NetworkCameraSettings::WriteAll(tree, cameras_);
    Settings settings(tree);
    settings.SetNumber(SettingId::CameraLostSeconds, static_cast<std::uint32_t>(lostSeconds_->value()));
    settings.SetNumber(SettingId::PublishWhileLost, publishWhileLost_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::SettleFrames, static_cast<std::uint32_t>(settleFrames_->value()));
}

}  // namespace stillwave
