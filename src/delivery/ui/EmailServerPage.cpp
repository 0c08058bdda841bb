#include "delivery/ui/EmailServerPage.h"

#include "config/Settings.h"
#include "delivery/ui/PageTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace stillwave {
namespace {

// The methods as "EmailAuthType" stores them.
constexpr struct {
    const char* text;
    int value;
} kMethods[] = {
    {"Plain Text (PLAIN)", 1},
    {"Base64 (LOGIN)", 2},
    {"Cram-MD5 (CRAM-MD5)", 4},
};

QLineEdit* NumberEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(60);
    return edit;
}

QCheckBox* CheckBox(const char* text, const char* name)
{
    auto* box = new QCheckBox(QString::fromLatin1(text));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

EmailServerPage::EmailServerPage(ConfigTree& tree, QWidget* parent)
    : QWidget(parent),
      tree_(tree),
      send_(CheckBox("Send e-mail every", "send")),
      hours_(NumberEdit("hours")),
      minutes_(NumberEdit("minutes")),
      seconds_(NumberEdit("seconds")),
      server_(new QLineEdit),
      login_(CheckBox("Server Requires Login", "login")),
      user_(new QLineEdit),
      password_(new QLineEdit),
      autoDetect_(CheckBox("Auto detect authentication type", "autoDetect")),
      method_(new QComboBox),
      security_(new QComboBox)
{
    security_->setObjectName(QStringLiteral("security"));
    security_->addItems({QStringLiteral("None"), QStringLiteral("STARTTLS when offered"),
                         QStringLiteral("STARTTLS required"),
                         QStringLiteral("TLS from the start (port 465)")});
    server_->setObjectName(QStringLiteral("server"));
    server_->setPlaceholderText(QStringLiteral("smtp.example.org"));
    user_->setObjectName(QStringLiteral("user"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    method_->setObjectName(QStringLiteral("method"));
    for (const auto& method : kMethods)
        method_->addItem(QString::fromLatin1(method.text), method.value);

    auto* intro = new QLabel(QStringLiteral(
        "Enter your e-mail server information.  To help curb SPAM, many servers now require you "
        "to log in."));
    intro->setWordWrap(true);
    auto* period = new QHBoxLayout;
    period->addWidget(send_);
    for (auto [edit, unit] : {std::pair{hours_, "hrs"}, {minutes_, "mins"}, {seconds_, "seconds"}}) {
        period->addWidget(edit);
        period->addWidget(new QLabel(QString::fromLatin1(unit)));
    }
    period->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("SMTP Server"), server_);
    form->addRow(QStringLiteral("Security"), security_);
    form->addRow(login_);
    form->addRow(QStringLiteral("Username"), user_);
    form->addRow(QStringLiteral("Password"), password_);
    form->addRow(autoDetect_);
    form->addRow(QStringLiteral("Method"), method_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(period);
    layout->addLayout(form);
    layout->addStretch();

    connect(login_, &QCheckBox::toggled, this, &EmailServerPage::UpdateEnabling);
    connect(autoDetect_, &QCheckBox::toggled, this, &EmailServerPage::UpdateEnabling);
    Load();
}

void EmailServerPage::Load()
{
    const SettingsReader settings(tree_);
    send_->setChecked(settings.Switch(SettingId::EmailSend));
    ShowDelay(settings.Has(SettingId::EmailDelay), settings.Number(SettingId::EmailDelay));
    server_->setText(SettingText(tree_, SettingId::EmailServer));
    login_->setChecked(settings.Switch(SettingId::EmailLogin));
    user_->setText(SettingText(tree_, SettingId::EmailUsername));
    password_->setText(SettingText(tree_, SettingId::EmailPassword));
    autoDetect_->setChecked(settings.Switch(SettingId::EmailAuthDetect));
    method_->setCurrentIndex(
        method_->findData(static_cast<int>(settings.Number(SettingId::EmailAuthType))));
    security_->setCurrentIndex(static_cast<int>(settings.Number(SettingId::EmailSecurity)));
    UpdateEnabling();
}

void EmailServerPage::Apply()
{
    Settings settings(tree_);
    settings.SetNumber(SettingId::EmailSend, send_->isChecked() ? 1 : 0);
    settings.SetText(SettingId::EmailServer, server_->text().toStdString());
    settings.SetNumber(SettingId::EmailSecurity,
                       static_cast<std::uint32_t>(security_->currentIndex()));
    settings.SetText(SettingId::EmailUsername, user_->text().toStdString());
    settings.SetText(SettingId::EmailPassword, password_->text().toStdString());
    settings.SetNumber(SettingId::EmailLogin, login_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::EmailAuthDetect, autoDetect_->isChecked() ? 1 : 0);
    if (method_->currentIndex() >= 0)
        settings.SetNumber(SettingId::EmailAuthType,
                           static_cast<std::uint32_t>(method_->currentData().toInt()));
    const std::uint64_t delay = std::uint64_t{UnsignedDecimal(hours_->text())} * 3600 +
                                std::uint64_t{UnsignedDecimal(minutes_->text())} * 60 +
                                UnsignedDecimal(seconds_->text());
    settings.SetNumber(SettingId::EmailDelay,
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(delay, UINT32_MAX)));
    ShowDelay(settings.Has(SettingId::EmailDelay), settings.Number(SettingId::EmailDelay));
}

void EmailServerPage::ShowDelay(bool stored, std::uint32_t seconds)
{
    if (!stored)
        seconds = 3600;
    hours_->setText(QString::number(seconds / 3600));
    minutes_->setText(QString::number((seconds / 60) % 60));
    seconds_->setText(QString::number(seconds % 60));
}

void EmailServerPage::UpdateEnabling()
{
    const bool login = login_->isChecked();
    user_->setEnabled(login);
    password_->setEnabled(login);
    autoDetect_->setEnabled(login);
    method_->setEnabled(login && !autoDetect_->isChecked());
}

}  // namespace stillwave
