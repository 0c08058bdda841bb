#include "automation/ui/AutomationPage.h"

#include "automation/AutomationSettings.h"
#include "automation/AutomationTopics.h"
#include "config/Settings.h"
#include "net/ServerAddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QLineEdit* box)
{
    return box->text().trimmed().toStdString();
}

constexpr std::uint32_t kMostMotionOffSeconds = 86400;

}  // namespace

AutomationPage::AutomationPage(const SettingsReader& settings, QWidget* parent) : QWidget(parent)
{
    enabled_ = Check("mqttEnabled", "&Connect to an MQTT broker");
    broker_ = Box("broker");
    broker_->setPlaceholderText(QStringLiteral("host:port (1883; 8883 with TLS)"));
    security_ = new QComboBox;
    security_->setObjectName(QStringLiteral("security"));
    security_->addItems({QStringLiteral("Plain"), QStringLiteral("TLS (certificate checked)")});
    userName_ = Box("userName");
    password_ = Box("password");
    password_->setEchoMode(QLineEdit::Password);
    clientId_ = Box("clientId");
    clientId_->setPlaceholderText(QStringLiteral("(made from the base topic)"));
    baseTopic_ = Box("baseTopic");
    baseTopic_->setPlaceholderText(QStringLiteral("stillwave/<camera name>"));
    motionOff_ = Box("motionOffSeconds");
    commands_ = Check("commands", "&Obey commands (publish now, publishing, motion, e-mail)");
    discovery_ = Check("discovery", "Home Assistant &discovery");
    discoveryPrefix_ = Box("discoveryPrefix");
    webhookUrl_ = Box("webhookUrl");
    webhookUrl_->setPlaceholderText(QStringLiteral("https://..."));
    webhookOnMotion_ = Check("webhookOnMotion", "On &motion");
    webhookOnUpload_ = Check("webhookOnUpload", "After each &upload");
    webhookPicture_ = Check("webhookPicture", "With the &picture");

    auto* mqtt = new QGroupBox(QStringLiteral("MQTT"));
    auto* form = new QFormLayout(mqtt);
    form->addRow(enabled_);
    form->addRow(QStringLiteral("&Broker"), broker_);
    form->addRow(QStringLiteral("&Security"), security_);
    form->addRow(QStringLiteral("User &name"), userName_);
    form->addRow(QStringLiteral("Pass&word"), password_);
    form->addRow(QStringLiteral("C&lient id"), clientId_);
    form->addRow(QStringLiteral("Base &topic"), baseTopic_);
    form->addRow(QStringLiteral("Motion off after (seconds)"), motionOff_);
    form->addRow(commands_);
    form->addRow(discovery_);
    form->addRow(QStringLiteral("Discovery &prefix"), discoveryPrefix_);
    auto* webhook = new QGroupBox(QStringLiteral("Webhook"));
    auto* hookForm = new QFormLayout(webhook);
    hookForm->addRow(QStringLiteral("&URL"), webhookUrl_);
    hookForm->addRow(webhookOnMotion_);
    hookForm->addRow(webhookOnUpload_);
    hookForm->addRow(webhookPicture_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mqtt);
    layout->addWidget(webhook);
    layout->addStretch();

    enabled_->setChecked(settings.Switch(SettingId::MqttEnabled));
    broker_->setText(Q(settings.Text(SettingId::MqttBroker)));
    security_->setCurrentIndex(settings.Number(SettingId::MqttSecurity) == 1 ? 1 : 0);
    userName_->setText(Q(settings.Text(SettingId::MqttUserName)));
    if (!settings.Text(SettingId::MqttPassword).empty())
        password_->setPlaceholderText(QStringLiteral("(unchanged)"));
    clientId_->setText(Q(settings.Text(SettingId::MqttClientId)));
    baseTopic_->setText(Q(settings.Text(SettingId::MqttBaseTopic)));
    motionOff_->setText(QString::number(settings.Number(SettingId::MqttMotionOffSeconds)));
    commands_->setChecked(settings.Switch(SettingId::MqttCommands));
    discovery_->setChecked(settings.Number(SettingId::MqttDiscovery) == 1);
    discoveryPrefix_->setText(Q(settings.Text(SettingId::MqttDiscoveryPrefix)));
    webhookUrl_->setText(Q(settings.Text(SettingId::WebhookUrl)));
    webhookOnMotion_->setChecked(settings.Switch(SettingId::WebhookOnMotion));
    webhookOnUpload_->setChecked(settings.Switch(SettingId::WebhookOnUpload));
    webhookPicture_->setChecked(settings.Switch(SettingId::WebhookPicture));
    connect(security_, &QComboBox::activated, this, &AutomationPage::Modified);
    UpdateEnabled();
}

QLineEdit* AutomationPage::Box(const char* name)
{
    auto* box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(1023);
    connect(box, &QLineEdit::textEdited, this, &AutomationPage::Modified);
    return box;
}

QCheckBox* AutomationPage::Check(const char* name, const char* text)
{
    auto* check = new QCheckBox(QString::fromUtf8(text));
    check->setObjectName(QString::fromLatin1(name));
    connect(check, &QCheckBox::clicked, this, [this] {
        UpdateEnabled();
        Q_EMIT Modified();
    });
    return check;
}

void AutomationPage::UpdateEnabled()
{
    const bool mqtt = enabled_->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             broker_, security_, userName_, password_, clientId_, baseTopic_, motionOff_,
             commands_, discovery_})
        widget->setEnabled(mqtt);
    discoveryPrefix_->setEnabled(mqtt && discovery_->isChecked());
}

QString AutomationPage::Problem() const
{
    bool number = false;
    const uint seconds = motionOff_->text().trimmed().toUInt(&number);
    if (!number || seconds < 1 || seconds > kMostMotionOffSeconds)
        return QStringLiteral("The motion off time must be a number of seconds from 1 to 86400.");
    const std::string baseTopic = S(baseTopic_);
    if (!baseTopic.empty() && !UsableTopic(baseTopic))
        return QStringLiteral("The base topic cannot hold \"+\" or \"#\", start with \"$\" or "
                              "\"/\", or have an empty level.");
    if (!UsableTopic(S(discoveryPrefix_)))
        return QStringLiteral("The discovery prefix must be a topic (\"homeassistant\").");
    const bool tls = security_->currentIndex() == 1;
    if (enabled_->isChecked() &&
        !ParseServerAddress(S(broker_), tls ? AutomationSettings::kTlsPort
                                            : AutomationSettings::kPlainPort))
        return QStringLiteral("The broker must be a host name or address, with \":port\" when "
                              "it is not the usual one.");
    const std::string url = S(webhookUrl_);
    if (!url.empty() && url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
        return QStringLiteral("The webhook URL must start with https://.");
    return {};
}

bool AutomationPage::CheckValues()
{
    const QString problem = Problem();
    if (problem.isEmpty())
        return true;
    if (showMessage_)
        showMessage_(QMessageBox::Warning, QStringLiteral("Automation"), problem);
    return false;
}

bool AutomationPage::Apply(Settings& settings)
{
    if (!CheckValues())
        return false;
    settings.SetNumber(SettingId::MqttEnabled, enabled_->isChecked() ? 1 : 0);
    settings.SetText(SettingId::MqttBroker, S(broker_));
    settings.SetNumber(SettingId::MqttSecurity,
                       static_cast<std::uint32_t>(security_->currentIndex()));
    settings.SetText(SettingId::MqttUserName, S(userName_));
    // Spaces may belong to a password: taken as typed.
    if (!password_->text().isEmpty()) {
        settings.SetText(SettingId::MqttPassword, password_->text().toStdString());
        password_->clear();
        password_->setPlaceholderText(QStringLiteral("(unchanged)"));
    }
    settings.SetText(SettingId::MqttClientId, S(clientId_));
    settings.SetText(SettingId::MqttBaseTopic, S(baseTopic_));
    settings.SetNumber(SettingId::MqttMotionOffSeconds, motionOff_->text().trimmed().toUInt());
    settings.SetNumber(SettingId::MqttCommands, commands_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::MqttDiscovery, discovery_->isChecked() ? 1 : 0);
    settings.SetText(SettingId::MqttDiscoveryPrefix, S(discoveryPrefix_));
    settings.SetText(SettingId::WebhookUrl, S(webhookUrl_));
    settings.SetNumber(SettingId::WebhookOnMotion, webhookOnMotion_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::WebhookOnUpload, webhookOnUpload_->isChecked() ? 1 : 0);
    settings.SetNumber(SettingId::WebhookPicture, webhookPicture_->isChecked() ? 1 : 0);
    return true;
}

}  // namespace stillwave
