#include "delivery/ui/EmailMessagePage.h"

#include "config/Settings.h"
#include "delivery/ui/PageTexts.h"
#include "platform/CallRelay.h"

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

EmailMessagePage::EmailMessagePage(ConfigTree& tree, TestSender sendTest, QWidget* parent)
    : QWidget(parent),
      tree_(tree),
      sendTest_(std::move(sendTest)),
      ask_([this](const QString& title, const QString& text) {
          return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) ==
                 QMessageBox::Yes;
      }),
      from_(LineEdit("from")),
      to_(LineEdit("to")),
      subject_(LineEdit("subject")),
      fileName_(LineEdit("fileName")),
      result_(new QLabel),
      body_(new QPlainTextEdit),
      relay_(new CallRelay(this))
{
    body_->setObjectName(QStringLiteral("body"));
    result_->setObjectName(QStringLiteral("testResult"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    layout->addWidget(result_);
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
    // The server and login typed on the other page count as much as this page's texts.
    if (applyAll_) {
        if (!applyAll_())
            return false;
    } else {
        Apply();
    }
    if (!sendTest_)
        return false;
    result_->setText(QStringLiteral("Sending a test e-mail..."));
    // Heard on a worker's thread, shown on this one while the page exists.
    sendTest_([this, poster = relay_->Poster()](const JobResult& result) {
        poster.Post([this, result] { ShowTestResult(result); });
    });
    return true;
}

QString EmailMessagePage::TestResult() const
{
    return result_->text();
}

void EmailMessagePage::ShowTestResult(const JobResult& result)
{
    if (result.outcome == JobOutcome::Done)
        result_->setText(QStringLiteral("The test e-mail was sent to %1.")
                             .arg(SettingText(tree_, SettingId::EmailTo)));
    else
        result_->setText(QStringLiteral("The test e-mail was not sent: %1")
                             .arg(QString::fromStdString(result.reason)));
}

}  // namespace stillwave
