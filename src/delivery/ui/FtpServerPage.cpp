#include "delivery/ui/FtpServerPage.h"

#include "config/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QLabel* Hint(const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    return label;
}

}  // namespace

FtpServerPage::FtpServerPage(QWidget* parent)
    : QWidget(parent),
      domain_(new QLineEdit),
      userName_(new QLineEdit),
      password_(new QLineEdit),
      passive_(new QCheckBox(QStringLiteral("Passive FTP mode"))),
      security_(new QComboBox)
{
    security_->setObjectName(QStringLiteral("security"));
    security_->addItems({QStringLiteral("None (plain FTP)"),
                         QStringLiteral("TLS when the server offers it"),
                         QStringLiteral("TLS required")});
    domain_->setObjectName(QStringLiteral("domain"));
    userName_->setObjectName(QStringLiteral("userName"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    passive_->setObjectName(QStringLiteral("passive"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Domain Name (FTP Server)"), domain_);
    form->addRow(Hint("The domain name is also the base address of your web site: with "
                      "ftp.example.com here, your pages are found at http://www.example.com/."));
    form->addRow(QStringLiteral("Username"), userName_);
    form->addRow(QStringLiteral("Password"), password_);
    form->addRow(Hint("Username and password is generally the same as that you use for e-mail "
                      "access."));
    form->addRow(QStringLiteral("Security"), security_);
    form->addRow(Hint("With TLS the login and the pictures travel encrypted. \"TLS required\" "
                      "never sends the password in the clear."));
    form->addRow(passive_);
    form->addRow(Hint("Some servers do not support Passive FTP.  If you have trouble connecting, "
                      "try disabling Passive FTP mode."));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
}

void FtpServerPage::Load(const SettingsReader& settings)
{
    domain_->setText(QString::fromStdString(settings.Text(SettingId::Domain)));
    userName_->setText(QString::fromStdString(settings.Text(SettingId::UserName)));
    password_->setText(QString::fromStdString(settings.Text(SettingId::Password)));
    passive_->setChecked(settings.Number(SettingId::NonPassiveFtp) == 0);
    security_->setCurrentIndex(static_cast<int>(settings.Number(SettingId::FtpSecurity)));
}

void FtpServerPage::Apply(Settings& settings) const
{
    settings.SetText(SettingId::Domain, domain_->text().toStdString());
    settings.SetText(SettingId::UserName, userName_->text().toStdString());
    settings.SetText(SettingId::Password, password_->text().toStdString());
    settings.SetNumber(SettingId::NonPassiveFtp, passive_->isChecked() ? 0 : 1);
    settings.SetNumber(SettingId::FtpSecurity, static_cast<std::uint32_t>(security_->currentIndex()));
}

}  // namespace stillwave
