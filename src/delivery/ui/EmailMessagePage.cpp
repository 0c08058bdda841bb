#include "delivery/ui/EmailMessagePage.h"

#include "config/Settings.h"
#include "delivery/ui/PageTexts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QLineEdit* LineEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

EmailMessagePage::EmailMessagePage(ConfigTree& tree, std::function<void()> sendNow,
                                   QWidget* parent)
    : QWidget(parent),
      tree_(tree),
      sendNow_(std::move(sendNow)),
      ask_([this](const QString& title, const QString& text) {
          return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
                 QMessageBox::Yes;
      }),
      from_(LineEdit("from")),
      to_(LineEdit("to")),
      subject_(LineEdit("subject")),
      fileName_(LineEdit("fileName")),
      body_(new QPlainTextEdit)
{
    body_->setObjectName(QStringLiteral("body"));
    auto* test = new QPushButton(QStringLiteral("Test"));
    test->setObjectName(QStringLiteral("test"));
    connect(test, &QPushButton::clicked, this, [this] { Test(); });

    auto* intro = new QLabel(QStringLiteral(
        "Customize your e-mail message.  Separate e-mail addresses with semi-colons or spaces."));
    intro->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("From"), from_);
    form->addRow(QStringLiteral("To"), to_);
    form->addRow(QStringLiteral("Subject"), subject_);
    form->addRow(QStringLiteral("Filename"), fileName_);
    form->addRow(QStringLiteral("Message"), body_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(test, 0, Qt::AlignRight);
    Load();
}

void EmailMessagePage::Load()
{
    from_->setText(SettingText(tree_, SettingId::EmailFrom));
    to_->setText(SettingText(tree_, SettingId::EmailTo));
    subject_->setText(SettingText(tree_, SettingId::EmailSubject));
    fileName_->setText(SettingText(tree_, SettingId::EmailFilename));
    // The whole text, so that applying the page never shortens it.
    body_->setPlainText(SettingText(tree_, SettingId::EmailBody, true));
}

void EmailMessagePage::Apply()
{
    Settings settings(tree_);
    settings.SetText(SettingId::EmailFrom, from_->text().toStdString());
    settings.SetText(SettingId::EmailTo, to_->text().toStdString());
    settings.SetText(SettingId::EmailSubject, subject_->text().toStdString());
    settings.SetText(SettingId::EmailFilename, fileName_->text().toStdString());
    settings.SetText(SettingId::EmailBody, body_->toPlainText().toStdString());
}

bool EmailMessagePage::Test()
{
    if (!ask_(QStringLiteral("Warning"), QString::fromLatin1(kTestQuestion)))
        return false;
    Apply();
    if (sendNow_)
        sendNow_();
    return true;
}

}  // namespace stillwave
