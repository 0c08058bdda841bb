#pragma once

#include "delivery/ui/MessageSink.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace stillwave {

class Settings;
class SettingsReader;

// The "Automation" page: the MQTT broker and its topics, what is published and obeyed, Home
// Assistant's discovery, and the webhook. The password box never shows the stored password;
// left empty it keeps it.
class AutomationPage : public QWidget {
    Q_OBJECT
public:
    explicit AutomationPage(const SettingsReader& settings, QWidget* parent = nullptr);

    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }

    // Why what the page holds cannot be stored; empty when it can.
    QString Problem() const;
    // False, after telling the user the Problem, when the page cannot be stored.
    bool CheckValues();
    // Stores the page; false, storing nothing, after telling the user the Problem.
    bool Apply(Settings& settings);

Q_SIGNALS:
    void Modified();

private:
    QLineEdit* Box(const char* name);
    QCheckBox* Check(const char* name, const char* text);
    void UpdateEnabled();

    MessageSink showMessage_;
    QCheckBox* enabled_;
    QLineEdit* broker_;
    QComboBox* security_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QLineEdit* clientId_;
    QLineEdit* baseTopic_;
    QLineEdit* motionOff_;
    QCheckBox* commands_;
    QCheckBox* discovery_;
    QLineEdit* discoveryPrefix_;
    QLineEdit* webhookUrl_;
    QCheckBox* webhookOnMotion_;
    QCheckBox* webhookOnUpload_;
    QCheckBox* webhookPicture_;
};

}  // namespace stillwave
