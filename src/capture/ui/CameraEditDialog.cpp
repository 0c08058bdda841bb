/*
 * Builds a form over a copy of one camera's settings and hands back the edited version. The
 * constructor fills the boxes from start_, and Result() lays their contents over start_ again, so
 * the caller should use it only after the dialog was accepted.
 */
#include "capture/ui/CameraEditDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QLineEdit* Box(const char* name, const std::string& text)
{
    auto* box = new QLineEdit(QString::fromStdString(text));
    box->setObjectName(QLatin1String(name));
    return box;
}

std::string TextOf(const QLineEdit& box)
{
    return box.text().trimmed().toStdString();
}

}  // namespace

CameraEditDialog::CameraEditDialog(const NetworkCameraSettings& start, QWidget* parent)
    : QDialog(parent),
      start_(start),
      name_(Box("name", start.name)),
      url_(Box("url", start.url)),
      userName_(Box("userName", start.userName)),
      password_(Box("password", {})),
      transport_(new QComboBox)
{
    setWindowTitle(QStringLiteral("Network Camera"));
    password_->setEchoMode(QLineEdit::Password);
    // Tells the user a password is stored without showing it or its length.
    if (!start.password.empty())
        password_->setPlaceholderText(QStringLiteral("(unchanged)"));
    url_->setPlaceholderText(QStringLiteral("rtsp://camera/stream, http://camera/video.mjpg"));
    transport_->setObjectName(QStringLiteral("transport"));
    transport_->addItem(QStringLiteral("TCP"));
    transport_->addItem(QStringLiteral("UDP"));
    // Index 1 is UDP by the order of the addItem calls, and Result() relies on the same order. Any
    // other stored transport shows as TCP.
    transport_->setCurrentIndex(start.transport == NetworkCameraSettings::kUdp ? 1 : 0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), name_);
    form->addRow(QStringLiteral("&URL"), url_);
    form->addRow(QStringLiteral("User na&me"), userName_);
    form->addRow(QStringLiteral("&Password"), password_);
    form->addRow(QStringLiteral("RTSP &transport"), transport_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("ok"));
    // A URL of blanks alone counts as empty, matching the trimming in TextOf().
    const auto followUrl = [this, ok] { ok->setEnabled(!url_->text().trimmed().isEmpty()); };
    connect(url_, &QLineEdit::textChanged, this, followUrl);
    // Called once by hand, because the text set in Box() came before the connection and sent no
    // signal to it.
    followUrl();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

NetworkCameraSettings CameraEditDialog::Result() const
{
    // Starting from the original keeps any setting that has no box here.
    NetworkCameraSettings result = start_;
    result.name = TextOf(*name_);
    result.url = TextOf(*url_);
    result.userName = TextOf(*userName_);
    // Not trimmed, unlike the other boxes, since blanks can be part of a password.
    if (!password_->text().isEmpty())
        result.password = password_->text().toStdString();
    result.transport = transport_->currentIndex() == 1 ? std::string(NetworkCameraSettings::kUdp)
                                                       : std::string();
    return result;
}

}  // namespace stillwave
