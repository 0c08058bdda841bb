#include "delivery/ui/DialupSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "config/Settings.h"
#include "delivery/DialupService.h"

namespace stillwave {
namespace {

QString Stored(const SettingsReader& settings, SettingId id)
{
    return QString::fromStdString(settings.Text(id));
}

QLineEdit* DialTextEdit(const QString& name, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setMaxLength(static_cast<int>(kMaxDialTextBytes));
    return edit;
}

}  // namespace

DialupSettingsPage::DialupSettingsPage(const SettingsReader& settings, DialupService& service,
                                       QWidget* parent)
    : QWidget(parent),
      lan_(new QRadioButton(QStringLiteral("Connect using LAN or already connected"))),
      dial_(new QRadioButton(QStringLiteral("Make dial-up connection for me."))),
      connection_(new QComboBox),
      userName_(DialTextEdit(QStringLiteral("userName"), Stored(settings, SettingId::ModemUsername))),
      password_(DialTextEdit(QStringLiteral("password"), Stored(settings, SettingId::ModemPassword))),
      showWindow_(new QCheckBox(QStringLiteral("Show Connection Dialog Box")))
{
    lan_->setObjectName(QStringLiteral("lan"));
    dial_->setObjectName(QStringLiteral("dial"));
    connection_->setObjectName(QStringLiteral("connection"));
    showWindow_->setObjectName(QStringLiteral("showWindow"));
    password_->setEchoMode(QLineEdit::Password);

    std::vector<std::string> names;
    service.ListConnections(names, kMaxConnections);
    for (const std::string& name : names)
        connection_->addItem(QString::fromStdString(name));
    connection_->setCurrentIndex(connection_->findText(Stored(settings, SettingId::ModemDevice),
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive));

    (settings.Switch(SettingId::ModemEnable) ? dial_ : lan_)->setChecked(true);
    showWindow_->setChecked(!settings.Switch(SettingId::ModemHideConnectionDialog));
    UpdateEnabled();

    // Only what the user does counts as a change, not the loading above.
    connect(dial_, &QRadioButton::toggled, this, &DialupSettingsPage::UpdateEnabled);
    for (QRadioButton* choice : {lan_, dial_})
        connect(choice, &QRadioButton::clicked, this, &DialupSettingsPage::Modified);
    connect(connection_, &QComboBox::activated, this, &DialupSettingsPage::Modified);
    connect(userName_, &QLineEdit::textEdited, this, &DialupSettingsPage::Modified);
    connect(password_, &QLineEdit::textEdited, this, &DialupSettingsPage::Modified);
    connect(showWindow_, &QCheckBox::clicked, this, &DialupSettingsPage::Modified);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Connection"), connection_);
    form->addRow(QStringLiteral("Username"), userName_);
    form->addRow(QStringLiteral("Password"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lan_);
    layout->addWidget(dial_);
    layout->addLayout(form);
    layout->addWidget(showWindow_);
    layout->addStretch();
}

void DialupSettingsPage::UpdateEnabled()
{
    const bool dialling = dial_->isChecked();
    connection_->setEnabled(dialling);
    userName_->setEnabled(dialling);
    password_->setEnabled(dialling);
}

void DialupSettingsPage::Apply(Settings& settings) const
{
    const QString connection =
        connection_->currentIndex() >= 0 ? connection_->currentText() : QString();
    settings.SetText(SettingId::ModemDevice, connection.toStdString());
    settings.SetText(SettingId::ModemUsername, userName_->text().toStdString());
    settings.SetText(SettingId::ModemPassword, password_->text().toStdString());
    settings.SetNumber(SettingId::ModemEnable, dial_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::ModemHideConnectionDialog, showWindow_->isChecked() ? 0 : 1);
}

}  // namespace stillwave
