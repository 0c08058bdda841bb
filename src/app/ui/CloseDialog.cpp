#include "app/ui/CloseDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace stillwave {

CloseDialog::CloseDialog(bool trayAvailable, QWidget* parent)
    : QDialog(parent),
      minimize_(new QRadioButton(QStringLiteral("&Minimize to tray"))),
      exit_(new QRadioButton(QStringLiteral("&Exit Application"))),
      dontAsk_(new QCheckBox(QStringLiteral("&Don't ask again")))
{
    setWindowTitle(QStringLiteral("Close Application"));
    minimize_->setObjectName(QStringLiteral("minimizeToTray"));
    exit_->setObjectName(QStringLiteral("exitApplication"));
    dontAsk_->setObjectName(QStringLiteral("dontAskAgain"));
    minimize_->setEnabled(trayAvailable);
    (trayAvailable ? minimize_ : exit_)->setChecked(true);
    if (!trayAvailable)
        minimize_->setToolTip(QStringLiteral("This desktop shows no tray icons"));

    auto* group = new QGroupBox(QStringLiteral("What do you want to do?"));
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(minimize_);
    choices->addWidget(exit_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(dontAsk_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CloseAnswer CloseDialog::Answer() const
{
    if (result() != QDialog::Accepted)
        return CloseAnswer{};
    return CloseAnswer{minimize_->isChecked() ? CloseChoice::MinimizeToTray : CloseChoice::Exit,
                       dontAsk_->isChecked()};
}

CloseAnswer CloseDialog::Ask(QWidget* parent, bool trayAvailable)
{
    CloseDialog dialog(trayAvailable, parent);
    dialog.exec();
    return dialog.Answer();
}

}  // namespace stillwave
