#include "app/ui/FoldersPage.h"

#include "config/Settings.h"
#include "delivery/FtpTestPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

void Tidy(QLineEdit& box)
{
    const std::string typed = box.text().toStdString();
    const std::string tidied = SlashSingleBackslashes(typed);
    if (tidied != typed)
        box.setText(QString::fromStdString(tidied));
}

}  // namespace

FoldersPage::FoldersPage(const SettingsReader& settings, TestRunner test, QWidget* parent)
    : QWidget(parent),
      test_(std::move(test)),
      ftpFolder_(new QLineEdit),
      webFolder_(new QLineEdit),
      webSite_(new QLineEdit),
      testButton_(new QPushButton(QStringLiteral("Test")))
{
    ftpFolder_->setObjectName(QStringLiteral("ftpFolder"));
    webFolder_->setObjectName(QStringLiteral("webFolder"));
    webSite_->setObjectName(QStringLiteral("webSite"));
    webSite_->setPlaceholderText(QStringLiteral("http://www. + the FTP server's domain"));
    testButton_->setObjectName(QStringLiteral("test"));
    testButton_->setAutoDefault(false);
    testButton_->setEnabled(static_cast<bool>(test_));

    auto* hint = new QLabel(QStringLiteral(
        "The FTP folder is where the pictures go on the server; the HTTP folder is the same "
        "folder as a web address sees it.  Give the web site address when the site is not seen "
        "at www. and the FTP server's domain (an IP address, another port, https).  \"Test\" "
        "uploads a page there and shows it in your browser."));
    hint->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("FTP Publishing Directory"), ftpFolder_);
    form->addRow(QStringLiteral("HTTP Publishing Directory"), webFolder_);
    form->addRow(QStringLiteral("Web Site Address"), webSite_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(testButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    layout->addStretch();

    ftpFolder_->setText(QString::fromStdString(settings.Text(SettingId::RootDirectory)));
    webFolder_->setText(QString::fromStdString(settings.Text(SettingId::HtmlRootDirectory)));
    webSite_->setText(QString::fromStdString(settings.Text(SettingId::WebSiteUrl)));
    previousFtp_ = ftpFolder_->text();

    connect(ftpFolder_, &QLineEdit::textEdited, this, &FoldersPage::OnFtpEdited);
    connect(webFolder_, &QLineEdit::textEdited, this, &FoldersPage::Modified);
    connect(webSite_, &QLineEdit::textEdited, this, &FoldersPage::Modified);
    connect(testButton_, &QPushButton::clicked, this, [this] {
        if (!test_)
            return;
        test_(*ftpFolder_, *webFolder_, webSite_->text().trimmed());
        previousFtp_ = ftpFolder_->text();
    });
}

void FoldersPage::OnFtpEdited(const QString& text)
{
    // The web folder is usually the FTP folder seen from the web: while the two read the same,
    // typing in one keeps the other in step.
    if (webFolder_->text().compare(previousFtp_, Qt::CaseInsensitive) == 0)
        webFolder_->setText(text);
    previousFtp_ = text;
    Q_EMIT Modified();
}

void FoldersPage::Apply(Settings& settings)
{
    Tidy(*ftpFolder_);
    Tidy(*webFolder_);
    previousFtp_ = ftpFolder_->text();
    settings.SetText(SettingId::RootDirectory, ftpFolder_->text().toStdString());
    settings.SetText(SettingId::HtmlRootDirectory, webFolder_->text().toStdString());
    webSite_->setText(webSite_->text().trimmed());
    settings.SetText(SettingId::WebSiteUrl, webSite_->text().toStdString());
}

}  // namespace stillwave
