#include "app/ui/SetupWizard.h"

#include "app/ui/SetupWizardSteps.h"
#include "capture/TestPatternDevice.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stillwave {
namespace {

constexpr int kLastStep = 6;

class SetupWizardTest : public ::testing::Test {
protected:
    SetupWizardTest() { Settings(tree_).StoreFirstRunDefaults(); }

    std::unique_ptr<SetupWizard> Open(const QString& helpFolder = QString())
    {
        SetupWizardParts parts{tree_, *devices_, [this] { ++publisherShown_; },
                               LoginAutostart(autostartFolder_.Path()), "/usr/bin/stillwave", {},
                               {}};
        return std::make_unique<SetupWizard>(tree_, SetupWizardSteps(parts), helpFolder,
                                             [this](const QUrl& address) {
                                                 opened_.push_back(address);
                                                 return true;
                                             });
    }

    template <class Widget>
    static Widget* Find(const SetupWizard& wizard, const char* name)
    {
        return wizard.CurrentPage()->findChild<Widget*>(QString::fromLatin1(name));
    }

    std::uint32_t Number(SettingId id) const { return SettingsReader(tree_).Number(id); }
    bool Has(SettingId id) const { return SettingsReader(tree_).Has(id); }

    ConfigTree tree_;
    std::unique_ptr<DeviceList> devices_ = test::TestPatternOnly();
    int publisherShown_ = 0;
    test::TempDir autostartFolder_;
    std::vector<QUrl> opened_;
};

TEST_F(SetupWizardTest, ExitKeepsWhatTheStepsPassedAppliedAndNothingOfThePageShowing)
{
    auto wizard = Open();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("E-Z Setup"));
    EXPECT_EQ(wizard->Title(), QStringLiteral("Setup Wizard"));
    EXPECT_FALSE(wizard->BackButton()->isEnabled());
    EXPECT_EQ(wizard->CloseButton()->text(), QStringLiteral("Exit"));

    wizard->Next();
    ASSERT_EQ(wizard->Title(), QStringLiteral("Camera Setup"));
    auto* devices = Find<QComboBox>(*wizard, "captureDevices");
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->currentText(), QStringLiteral("Test Pattern (1.0)"));
    EXPECT_FALSE(Has(SettingId::DriverActive)) << "applied before it was left";

    wizard->Next();
    ASSERT_EQ(wizard->Title(), QStringLiteral("FTP Server"));
    EXPECT_EQ(Number(SettingId::DriverActive), 1u);
    EXPECT_EQ(Number(SettingId::DriverIndex), 0u);
    EXPECT_EQ(Number(SettingId::Preview), 1u);
    Find<QLineEdit>(*wizard, "domain")->setText(QStringLiteral("ftp.example.org"));

    wizard->CloseButton()->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_EQ(wizard->CurrentPage(), nullptr);
    EXPECT_FALSE(Has(SettingId::Domain)) << "the page showing at Exit was applied";
    EXPECT_EQ(Number(SettingId::DriverActive), 1u);
}

TEST_F(SetupWizardTest, BackCancelsAndARevisitedPageLoadsWhatWasApplied)
{
    auto wizard = Open();
    wizard->Next();
    wizard->Next();
    Find<QLineEdit>(*wizard, "domain")->setText(QStringLiteral("ftp.example.org"));
    wizard->Back();
    ASSERT_EQ(wizard->Title(), QStringLiteral("Camera Setup"));
    EXPECT_FALSE(Has(SettingId::Domain));

    wizard->Next();
    EXPECT_EQ(Find<QLineEdit>(*wizard, "domain")->text(), QString()) << "the page was kept";
    Find<QLineEdit>(*wizard, "domain")->setText(QStringLiteral("ftp.example.org"));
    wizard->Next();
    wizard->Back();
    EXPECT_EQ(Find<QLineEdit>(*wizard, "domain")->text(), QStringLiteral("ftp.example.org"));
}

TEST_F(SetupWizardTest, TheLastStepFinishesAndSummarisesWhereThePicturesGo)
{
    auto wizard = Open();
    wizard->Next();
    wizard->Next();
    Find<QLineEdit>(*wizard, "domain")->setText(QStringLiteral("ftp.example.org"));
    while (wizard->CurrentStep() < kLastStep - 1)
        wizard->Next();
    ASSERT_EQ(wizard->Title(), QStringLiteral("Extra Settings"));
    Find<QPushButton>(*wizard, "htmlPublisher")->click();
    EXPECT_EQ(publisherShown_, 1);
    Find<QCheckBox>(*wizard, "publishing")->setChecked(true);
    Find<QCheckBox>(*wizard, "loginStart")->setChecked(true);
    wizard->Next();

    ASSERT_EQ(wizard->CurrentStep(), kLastStep);
    EXPECT_EQ(wizard->Title(), QStringLiteral("Finish"));
    EXPECT_EQ(wizard->CloseButton()->text(), QStringLiteral("Finish"));
    EXPECT_FALSE(wizard->NextButton()->isEnabled());
    EXPECT_TRUE(wizard->BackButton()->isEnabled());
    EXPECT_EQ(Number(SettingId::Publishing), 1u);
    EXPECT_TRUE(LoginAutostart(autostartFolder_.Path()).IsEnabled("/usr/bin/stillwave"));
    auto* summary = Find<QPlainTextEdit>(*wizard, "summary");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isReadOnly());
    EXPECT_EQ(summary->toPlainText(),
              QStringLiteral("Your files will be published to:\nftp://ftp.example.org/webcam\n\n"
                             "You can view them by pointing your browser to:\n"
                             "http://www.example.org/webcam/webcam.htm"));

    wizard->CloseButton()->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

TEST_F(SetupWizardTest, CameraStepSelectsTheRememberedDeviceElseTheFirst)
{
    // Two system devices (Test Patterns standing in) and the built-in one: indices 0, 1, 2.
    devices_ = std::make_unique<DeviceList>([](int index) {
        return index < 2 ? std::make_unique<TestPatternDevice>() : nullptr;
    });
    const struct {
        std::optional<std::uint32_t> stored;
        int selected;
    } cases[] = {{std::nullopt, 0}, {2, 2}, {1, 1}, {7, 0}};
    for (const auto& c : cases) {
        ConfigTree tree;
        Settings settings(tree);
        if (c.stored)
            settings.SetNumber(SettingId::DriverIndex, *c.stored);
        CameraSetupPage page(settings, *devices_);
        EXPECT_EQ(page.Devices()->count(), 3);
        EXPECT_EQ(page.Devices()->currentIndex(), c.selected) << c.stored.value_or(99);
        page.Devices()->setCurrentIndex(2);
        page.Apply(settings);
        EXPECT_EQ(settings.Number(SettingId::DriverIndex), 2u);
    }
}

TEST_F(SetupWizardTest, HelpOpensTheStepsHelpFileOnlyWhenItExists)
{
    test::TempDir folder;
    for (const bool present : {false, true}) {
        if (present)
            test::WriteFile(folder.File("GettingStarted.htm"), "<html></html>");
        auto wizard = Open(QString::fromStdString(folder.Path()));
        EXPECT_FALSE(wizard->HelpButton()->isHidden());
        EXPECT_EQ(wizard->HelpButton()->isEnabled(), present);
    }
    auto wizard = Open(QString::fromStdString(folder.Path()));
    wizard->HelpButton()->click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].toLocalFile(), QString::fromStdString(folder.File("GettingStarted.htm")));
}

// A page that records what the wizard tells it, and can refuse to be left.
class RecordingPage : public WizardPage {
public:
    RecordingPage(std::string name, std::vector<std::string>& log, const bool& keep)
        : name_(std::move(name)), log_(log), keep_(keep)
    {
        log_.push_back(name_ + " made");
    }
    ~RecordingPage() override { log_.push_back(name_ + " gone"); }
    bool KeepOnLeave(WizardMove move) override
    {
        log_.push_back(name_ + (move == WizardMove::Forward ? " query forward" : " query back"));
        return keep_;
    }
    void Apply(Settings&) override { log_.push_back(name_ + " apply"); }
    void Cancel() override { log_.push_back(name_ + " cancel"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
    const bool& keep_;
};

TEST(SetupWizardProtocol, PagesAreAskedAppliedOrCancelledAndMadeAnewOnEachVisit)
{
    ConfigTree tree;
    std::vector<std::string> log;
    bool keepB = false;
    const auto step = [&log](const char* name, const bool& keep) {
        return WizardStep{QString::fromLatin1(name), QString(),
                          [&log, name, &keep] { return new RecordingPage(name, log, keep); }};
    };
    const bool never = false;
    SetupWizard wizard(tree, {step("A", never), step("B", keepB), step("C", never)}, QString(), {});
    EXPECT_FALSE(wizard.HelpButton()->isVisibleTo(&wizard)) << "no help file: no Help";
    wizard.Next();
    wizard.Back();
    wizard.Next();
    keepB = true;
    wizard.Next();  // refused: B stays
    wizard.Back();  // refused too
    EXPECT_EQ(wizard.Title(), QStringLiteral("B"));
    keepB = false;
    Q_EMIT wizard.CurrentPage()->MoveRequested(WizardMove::Forward);  // a jump: nothing asked
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.Title(), QStringLiteral("C"));
    wizard.CloseButton()->click();  // "Finish": C is not applied

    const std::vector<std::string> expected = {
        "A made", "A query forward", "A apply", "A gone", "B made",
        "B query back", "B cancel", "B gone", "A made",
        "A query forward", "A apply", "A gone", "B made",
        "B query forward", "B query back",
        "B gone", "C made",
        "C gone"};
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace stillwave
