/*
 * Edits a copy of one destination's settings in a form. The constructor keeps the settings it is
 * given in start_, fills a box for most of them and wires the buttons. Result() then lays the
 * boxes' contents over start_, so a setting without a box comes back as it went in. The dialog
 * writes nothing back itself: the caller runs it and takes Result() once the dialog was accepted.
 */
#include "app/ui/DestinationEditDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

// The object name lets code outside the dialog find the box, for instance with findChild. The box
// has no parent yet; it gets one when the finished layout is set on the dialog.
QLineEdit* Box(const char* name, const std::string& text)
{
    auto* box = new QLineEdit(QString::fromStdString(text));
    box->setObjectName(QLatin1String(name));
    return box;
}

// Spaces around a pasted value are dropped, so " cam.jpg " is stored as "cam.jpg". The password
// does not go through here.
std::string TextOf(const QLineEdit& box)
{
    return box.text().trimmed().toStdString();
}

// What a URL of each kind looks like, as the box shows it while empty.
QString UrlExample(const QString& kind)
{
    if (kind == QLatin1String("sftp"))
        return QStringLiteral("sftp://host:port/folder");
    if (kind == QLatin1String("post"))
        return QStringLiteral("https://host/upload");
    if (kind == QLatin1String("s3"))
        return QStringLiteral("https://endpoint/bucket");
    // Any kind not named above gets the plain folder form.
    return QStringLiteral("https://host/folder/");
}

}  // namespace

DestinationEditDialog::DestinationEditDialog(const DestinationSettings& start, QWidget* parent)
    : QDialog(parent),
      start_(start),
      kind_(new QComboBox),
      url_(Box("url", start.url)),
      userName_(Box("userName", start.userName)),
      password_(Box("password", {})),
      keyFile_(Box("keyFile", start.keyFile)),
      region_(Box("region", start.region)),
      currentName_(Box("currentName", start.currentName)),
      archiveName_(Box("archiveName", start.archiveName)),
      cacheControl_(Box("cacheControl", start.cacheControl)),
      enabled_(new QCheckBox(QStringLiteral("E&nabled"))),
      timelapse_(new QCheckBox(QStringLiteral("Send the daily &timelapse video here too")))
{
    setWindowTitle(QStringLiteral("Destination"));
    kind_->setObjectName(QStringLiteral("kind"));
    // A string_view need not end in a null character, so its length is passed along with its data.
    for (std::string_view kind : DestinationSettings::kKinds)
        kind_->addItem(QString::fromLatin1(kind.data(), static_cast<int>(kind.size())));
    // findText gives -1 for a kind the list does not hold. The first kind is selected then, and as
    // Result() reads the box, accepting the dialog returns that first kind.
    const int index = kind_->findText(QString::fromStdString(start.kind));
    kind_->setCurrentIndex(index < 0 ? 0 : index);

    password_->setEchoMode(QLineEdit::Password);
    // The hint appears only when there is a stored password to keep, without showing the password
    // itself.
    if (!start.password.empty())
        password_->setPlaceholderText(QStringLiteral("(unchanged)"));
    const auto showUrlExample = [this] {
        url_->setPlaceholderText(UrlExample(kind_->currentText()));
    };
    // The kind was selected before the signal is connected below, so the first example has to be
    // set by hand.
    showUrlExample();
    connect(kind_, &QComboBox::currentTextChanged, this, showUrlExample);
    currentName_->setPlaceholderText(QStringLiteral("as the FTP picture"));
    archiveName_->setPlaceholderText(QStringLiteral("e.g. archive/%Y/%m/%d/cam-%H%M%S.jpg"));
    enabled_->setObjectName(QStringLiteral("enabled"));
    enabled_->setChecked(start.number == 0 || start.enabled);
    timelapse_->setObjectName(QStringLiteral("timelapse"));
    timelapse_->setChecked(start.timelapse);

    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("browseKeyFile"));
    // An auto-default button in a dialog is pressed by Enter while it has the focus; this one must
    // be clicked on purpose.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &DestinationEditDialog::ChooseKeyFile);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(keyFile_, 1);
    keyRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Kind"), kind_);
    form->addRow(QStringLiteral("&URL"), url_);
    form->addRow(QStringLiteral("User na&me"), userName_);
    form->addRow(QStringLiteral("&Password"), password_);
    // A row holding a layout gets no buddy of its own, which its shortcut needs.
    auto* keyLabel = new QLabel(QStringLiteral("Private ke&y file"));
    keyLabel->setBuddy(keyFile_);
    form->addRow(keyLabel, keyRow);
    form->addRow(QStringLiteral("&Region (S3)"), region_);
    form->addRow(QStringLiteral("&Current name"), currentName_);
    form->addRow(QStringLiteral("&Archive name"), archiveName_);
    form->addRow(QStringLiteral("Cac&he-Control"), cacheControl_);
    form->addRow(QString(), enabled_);
    form->addRow(QString(), timelapse_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

DestinationSettings DestinationEditDialog::Result() const
{
    // Starting from the copy keeps what the form does not show, such as the number.
    DestinationSettings result = start_;
    result.kind = kind_->currentText().toStdString();
    result.url = TextOf(*url_);
    result.userName = TextOf(*userName_);
    // Spaces may belong to a password: taken as typed.
    if (!password_->text().isEmpty())
        result.password = password_->text().toStdString();
    result.keyFile = TextOf(*keyFile_);
    result.region = TextOf(*region_);
    result.currentName = TextOf(*currentName_);
    result.archiveName = TextOf(*archiveName_);
    result.cacheControl = TextOf(*cacheControl_);
    result.enabled = enabled_->isChecked();
    result.timelapse = timelapse_->isChecked();
    return result;
}

// The path now in the box is where the file dialog starts. Cancelling gives an empty name, and the
// box then keeps its text.
void DestinationEditDialog::ChooseKeyFile()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Private Key File"), keyFile_->text());
    if (!file.isEmpty())
        keyFile_->setText(file);
}

}  // namespace stillwave
