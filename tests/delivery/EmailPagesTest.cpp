#include "delivery/ui/EmailMessagePage.h"
#include "delivery/ui/EmailServerPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <thread>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

template <typename T>
T* Find(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

std::string Text(QWidget& page, const char* name)
{
    return Find<QLineEdit>(page, name)->text().toStdString();
}

struct Period {
    std::string hours, minutes, seconds;
    bool operator==(const Period&) const = default;
};

Period ShownPeriod(QWidget& page)
{
    return {Text(page, "hours"), Text(page, "minutes"), Text(page, "seconds")};
}

void TypePeriod(QWidget& page, const char* hours, const char* minutes, const char* seconds)
{
    Find<QLineEdit>(page, "hours")->setText(QString::fromLatin1(hours));
    Find<QLineEdit>(page, "minutes")->setText(QString::fromLatin1(minutes));
    Find<QLineEdit>(page, "seconds")->setText(QString::fromLatin1(seconds));
}

TEST(EmailServerPageTest, PeriodIsShownAndStoredAsHoursMinutesSeconds)
{
    ConfigTree tree;
    Settings settings(tree);
    {
        EmailServerPage page(tree);
        EXPECT_EQ(ShownPeriod(page), (Period{"1", "0", "0"}));  // none stored yet
    }
    const struct {
        const char* hours;
        const char* minutes;
        const char* seconds;
        std::uint32_t stored;
        Period shown;
    } cases[] = {
        {"0", "90", "5", 5405, {"1", "30", "5"}},
        {"2", "0", "0", 7200, {"2", "0", "0"}},
        {" 0 ", "1x", "abc", 60, {"0", "1", "0"}},  // leading digits, else 0
        {"", "", "", 0, {"0", "0", "0"}},
        {"99999999999", "0", "0", UINT32_MAX, {"1193046", "28", "15"}},
    };
    EmailServerPage page(tree);
    for (const auto& c : cases) {
        TypePeriod(page, c.hours, c.minutes, c.seconds);
        page.Apply();
        EXPECT_EQ(settings.Number(SettingId::EmailDelay), c.stored) << c.hours << c.minutes;
        EXPECT_EQ(ShownPeriod(page), c.shown) << c.hours << c.minutes;
    }
}

TEST(EmailServerPageTest, LoginControlsFollowTheirBoxes)
{
    ConfigTree tree;
    EmailServerPage page(tree);
    auto* login = Find<QCheckBox>(page, "login");
    auto* detect = Find<QCheckBox>(page, "autoDetect");
    const struct {
        bool login;
        bool detect;
        bool credentials;
        bool method;
    } cases[] = {
        {false, false, false, false},
        {false, true, false, false},
        {true, true, true, false},
        {true, false, true, true},
    };
    for (const auto& c : cases) {
        login->setChecked(c.login);
        detect->setChecked(c.detect);
        EXPECT_EQ(Find<QLineEdit>(page, "user")->isEnabled(), c.credentials);
        EXPECT_EQ(Find<QLineEdit>(page, "password")->isEnabled(), c.credentials);
        EXPECT_EQ(detect->isEnabled(), c.credentials);
        EXPECT_EQ(Find<QComboBox>(page, "method")->isEnabled(), c.method);
    }
}

TEST(EmailServerPageTest, LoadsAndAppliesTheServerSettings)
{
    ConfigTree tree;
    Settings settings(tree);
    settings.SetNumber(SettingId::EmailSend, 1);
    settings.SetNumber(SettingId::EmailDelay, 3725);
    settings.SetText(SettingId::EmailServer, "mail.example.org:2525");
    settings.SetNumber(SettingId::EmailLogin, 1);
    settings.SetText(SettingId::EmailUsername, "cam");
    settings.SetText(SettingId::EmailPassword, "s\xe9same");  // Latin-1, as older versions wrote
    settings.SetNumber(SettingId::EmailAuthType, 2);

    EmailServerPage page(tree);
    EXPECT_TRUE(Find<QCheckBox>(page, "send")->isChecked());
    EXPECT_EQ(ShownPeriod(page), (Period{"1", "2", "5"}));
    EXPECT_EQ(Text(page, "server"), "mail.example.org:2525");
    EXPECT_EQ(Find<QLineEdit>(page, "password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Text(page, "password"), "s\xc3\xa9same");
    auto* method = Find<QComboBox>(page, "method");
    EXPECT_EQ(method->currentText(), QStringLiteral("Base64 (LOGIN)"));
    EXPECT_TRUE(method->isEnabled());

    method->setCurrentIndex(method->findData(1));
    Find<QCheckBox>(page, "autoDetect")->setChecked(true);
    Find<QCheckBox>(page, "send")->setChecked(false);
    page.Apply();
    EXPECT_EQ(settings.Number(SettingId::EmailAuthType), 1u);
    EXPECT_EQ(settings.Number(SettingId::EmailAuthDetect), 1u);
    EXPECT_EQ(settings.Number(SettingId::EmailSend), 0u);
    EXPECT_EQ(settings.Number(SettingId::EmailLogin), 1u);
    EXPECT_EQ(settings.Text(SettingId::EmailServer), "mail.example.org:2525");
    EXPECT_EQ(settings.Text(SettingId::EmailPassword), "s\xc3\xa9same");
}

class EmailMessagePageTest : public ::testing::Test {
protected:
    EmailMessagePageTest()
    {
        settings_.SetText(SettingId::EmailFrom, "cam@example.org");
        settings_.SetText(SettingId::EmailTo, "ops@example.net; desk@example.net");
        settings_.SetText(SettingId::EmailSubject, "T\xfcr");
        settings_.SetText(SettingId::EmailFilename, "webcam.jpg");
        settings_.SetText(SettingId::EmailBody, longBody_);
        page_.Load();
        page_.SetQuestion([this](const QString& title, const QString& text) {
            questions_.push_back((title + QStringLiteral(": ") + text).toStdString());
            return answer_;
        });
    }

    const std::string longBody_ = std::string(3000, 'b') + "\nend";
    ConfigTree tree_;
    Settings settings_{tree_};
    int sent_ = 0;
    EmailWorker::DeliveryDone done_;  // of the last e-mail asked for
    EmailMessagePage page_{tree_, [this](EmailWorker::DeliveryDone done) {
                               ++sent_;
                               done_ = std::move(done);
                           }};
    std::vector<std::string> questions_;
    bool answer_ = false;
};

// The texts round-trip whole: a Latin-1 subject is shown and stored as UTF-8, and a message
// longer than other texts is not cut.
TEST_F(EmailMessagePageTest, LoadsAndAppliesTheMessageSettings)
{
    EXPECT_EQ(Text(page_, "to"), "ops@example.net; desk@example.net");
    EXPECT_EQ(Text(page_, "subject"), "T\xc3\xbcr");
    EXPECT_EQ(Find<QPlainTextEdit>(page_, "body")->toPlainText().toStdString(), longBody_);

    Find<QLineEdit>(page_, "fileName")->setText(QStringLiteral("snapshot.png"));
    page_.Apply();
    EXPECT_EQ(settings_.Text(SettingId::EmailFilename), "snapshot.png");
    EXPECT_EQ(settings_.Text(SettingId::EmailSubject), "T\xc3\xbcr");
    std::string body;
    tree_.GetString(kSettingsGroup, "EmailBody", body, 8192);
    EXPECT_EQ(body, longBody_);
}

// "Test" asks first; only a yes stores the page and sends.
TEST_F(EmailMessagePageTest, TestAsksThenAppliesAndSends)
{
    auto* to = Find<QLineEdit>(page_, "to");
    to->setText(QStringLiteral("new@example.net"));
    Find<QPushButton>(page_, "test")->click();
    EXPECT_EQ(questions_,
              std::vector<std::string>{"Warning: Settings will be saved!\n\nDo you want to continue?"});
    EXPECT_EQ(sent_, 0);
    EXPECT_EQ(settings_.Text(SettingId::EmailTo), "ops@example.net; desk@example.net");

    answer_ = true;
    EXPECT_TRUE(page_.Test());
    EXPECT_EQ(sent_, 1);
    EXPECT_EQ(settings_.Text(SettingId::EmailTo), "new@example.net");
}

// The outcome reaches the page from another thread and is shown there; a page already gone
// hears nothing.
TEST_F(EmailMessagePageTest, TestShowsHowTheEmailEnded)
{
    answer_ = true;
    const struct {
        JobResult result;
        const char* shown;
    } cases[] = {
        {{JobOutcome::Done, {}}, "The test e-mail was sent to ops@example.net; desk@example.net."},
        {{JobOutcome::Failed, "535 5.7.8 Authentication credentials invalid"},
         "The test e-mail was not sent: 535 5.7.8 Authentication credentials invalid"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(page_.Test());
        EXPECT_EQ(page_.TestResult(), QStringLiteral("Sending a test e-mail..."));
        std::thread([done = done_, result = c.result] { done(result); }).join();
        EXPECT_TRUE(test::ProcessEventsUntil(
            [&] { return page_.TestResult() != QStringLiteral("Sending a test e-mail..."); }));
        EXPECT_EQ(page_.TestResult().toStdString(), c.shown);
    }

    EmailWorker::DeliveryDone late;
    {
        EmailMessagePage gone(tree_, [&late](EmailWorker::DeliveryDone done) { late = done; });
        gone.SetQuestion([](const QString&, const QString&) { return true; });
        ASSERT_TRUE(gone.Test());
    }
    late({JobOutcome::Done, {}});
    test::ProcessEventsFor(20);  // nothing to show it on, and nothing breaks
}

}  // namespace
}  // namespace stillwave
