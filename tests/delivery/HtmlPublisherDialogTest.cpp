#include "delivery/ui/HtmlPublisherDialog.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/ui/FtpUploadDialog.h"
#include "log/EventLog.h"
#include "net/LocalServer.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class HtmlPublisherDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<HtmlPublisherDialog> MakeDialog()
    {
        HtmlPublisherSetup setup;
        setup.folders = {Fixture("delivery/data"), home_.Path()};
        setup.sources.captureConnected = [] { return false; };
        setup.sources.screenShot = [](FrameSurface&, std::uint32_t, std::uint32_t) { return false; };
        setup.opener = [this](const QUrl& address) {
            opened_.push_back(address);
            return true;
        };
        auto dialog = std::make_unique<HtmlPublisherDialog>(tree_, log_, std::move(setup));
        dialog->SetMessageSink([this](QMessageBox::Icon, const QString&, const QString& text) {
            messages_.push_back(text);
        });
        return dialog;
    }

    static QTreeWidget* List(HtmlPublisherDialog& dialog)
    {
        return dialog.findChild<QTreeWidget*>(QStringLiteral("variables"));
    }
    static int RowOf(HtmlPublisherDialog& dialog, const char* name)
    {
        const auto found = List(dialog)->findItems(QString::fromLatin1(name), Qt::MatchExactly, 0);
        return found.isEmpty() ? -1 : List(dialog)->indexOfTopLevelItem(found.first());
    }
    static QTreeWidgetItem* Row(HtmlPublisherDialog& dialog, const char* name)
    {
        const int row = RowOf(dialog, name);
        return row < 0 ? nullptr : List(dialog)->topLevelItem(row);
    }

    TempDir home_;
    ConfigTree tree_;
    UserStore store_;
    EventLog log_{store_};
    std::vector<QUrl> opened_;
    std::vector<QString> messages_;
};

TEST_F(HtmlPublisherDialogTest, ColourValuesAreShownOnTheirColourAndEditedWithTheChooser)
{
    auto dialog = MakeDialog();
    QTreeWidgetItem* text = Row(*dialog, "Text_Color");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->background(1).color(), QColor(Qt::black));
    EXPECT_EQ(text->foreground(1).color(), QColor(Qt::white));
    EXPECT_EQ(Row(*dialog, "Background_Color")->foreground(1).color(), QColor(Qt::black));

    QColor offered;
    dialog->SetColourChooser([&](const QColor& initial) -> std::optional<QColor> {
        offered = initial;
        return QColor(255, 0, 0);
    });
    dialog->EditVariable(RowOf(*dialog, "Text_Color"));
    EXPECT_EQ(offered, QColor(Qt::black));
    EXPECT_EQ(dialog->Variables().Find("Text_Color")->ValueText(), "#FF0000");
    text = Row(*dialog, "Text_Color");
    EXPECT_EQ(text->text(1), QStringLiteral("#FF0000"));
    EXPECT_EQ(text->background(1).color(), QColor(255, 0, 0));
    EXPECT_EQ(text->foreground(1).color(), QColor(Qt::white));
}

TEST_F(HtmlPublisherDialogTest, OtherValuesAreEditedAsTextThatCannotBecomeAColour)
{
    auto dialog = MakeDialog();
    bool nameWasEditable = true;
    dialog->SetVariableEditor([&](QString& name, QString& value, bool nameEditable) {
        nameWasEditable = nameEditable;
        EXPECT_EQ(name, QStringLiteral("Title"));
        EXPECT_EQ(value, QStringLiteral("Webcam"));
        value = QStringLiteral("#Harbour");
        return true;
    });
    dialog->EditVariable(RowOf(*dialog, "Title"));
    EXPECT_FALSE(nameWasEditable);
    EXPECT_EQ(dialog->Variables().Find("Title")->ValueText(), "_Harbour");

    dialog->SetVariableEditor([](QString& name, QString& value, bool) {
        name = QStringLiteral("Accent");
        value = QStringLiteral("#a0b0c0");
        return true;
    });
    dialog->AddVariable();
    EXPECT_EQ(dialog->Variables().Find("Accent")->ValueText(), "#A0B0C0");
}

TEST_F(HtmlPublisherDialogTest, FixedVariablesStayAndARemovedColourComesBackNextTime)
{
    auto dialog = MakeDialog();
    dialog->RemoveVariable(RowOf(*dialog, "Title"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], QStringLiteral("This variable cannot be removed"));
    EXPECT_NE(Row(*dialog, "Title"), nullptr);

    dialog->RemoveVariable(RowOf(*dialog, "Link_Color"));
    EXPECT_EQ(Row(*dialog, "Link_Color"), nullptr);
    dialog->Done();
    EXPECT_EQ(tree_.FindEntry(tree_.FindGroup(kHtmlVariablesGroup), "Link_Color"), nullptr);

    auto reopened = MakeDialog();
    ASSERT_NE(Row(*reopened, "Link_Color"), nullptr);
    EXPECT_EQ(Row(*reopened, "Link_Color")->text(1), QStringLiteral("#0000FF"));
}

TEST_F(HtmlPublisherDialogTest, OpenSiteAndHelpOpenTheirAddresses)
{
    Settings settings(tree_);
    auto dialog = MakeDialog();
    dialog->OpenSite();  // no domain: nothing
    EXPECT_TRUE(opened_.empty());

    settings.SetText(SettingId::Domain, "ftp.example.org");
    settings.SetText(SettingId::HtmlRootDirectory, "cam");
    dialog->OpenSite();
    settings.SetText(SettingId::HtmlRootDirectory, "");
    dialog->OpenSite();
    settings.SetText(SettingId::Domain, "127.0.0.1:2221");  // no "www.", no FTP port
    dialog->OpenSite();
    dialog->Help();
    ASSERT_EQ(opened_.size(), 4u);
    EXPECT_EQ(opened_[0].toString(), QStringLiteral("http://www.example.org/cam/webcam.htm"));
    EXPECT_EQ(opened_[1].toString(), QStringLiteral("http://www.example.org/webcam.htm"));
    EXPECT_EQ(opened_[2].toString(), QStringLiteral("http://127.0.0.1/webcam.htm"));
    EXPECT_EQ(opened_[3], QUrl::fromLocalFile(QString::fromStdString(
                              Fixture("delivery/data/Help/HTMLPublisher.htm"))));
}

TEST_F(HtmlPublisherDialogTest, TheShownSchemeIsTheOneInUseAndChoicesAreStored)
{
    auto dialog = MakeDialog();
    auto* schemes = dialog->findChild<QComboBox*>(QStringLiteral("schemes"));
    ASSERT_EQ(schemes->count(), 2);
    EXPECT_EQ(schemes->currentText(), QStringLiteral("Fixture"));
    EXPECT_EQ(SettingsReader(tree_).Text(SettingId::HTMLScheme), "Fixture");
    schemes->setCurrentIndex(1);
    EXPECT_EQ(SettingsReader(tree_).Text(SettingId::HTMLScheme), "Other");
    EXPECT_EQ(MakeDialog()->findChild<QComboBox*>(QStringLiteral("schemes"))->currentText(),
              QStringLiteral("Other"));
}

TEST_F(HtmlPublisherDialogTest, BackgroundImageControlsFollowTheCheckBox)
{
    Settings settings(tree_);
    const std::string image = Fixture("delivery/back.png");
    settings.SetText(SettingId::HTMLBckGrndImage, image);
    auto dialog = MakeDialog();
    auto* enabled = dialog->findChild<QCheckBox*>(QStringLiteral("backgroundEnabled"));
    auto* images = dialog->findChild<QComboBox*>(QStringLiteral("backgroundImages"));
    auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("backgroundPath"));
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_FALSE(images->isEnabled());
    EXPECT_EQ(images->currentText(), QStringLiteral("back.png"));
    EXPECT_EQ(path->text().toStdString(), image);
    EXPECT_EQ(dialog->Variables().Find("Background_Image"), nullptr);

    enabled->setChecked(true);
    EXPECT_TRUE(images->isEnabled());
    EXPECT_TRUE(settings.Switch(SettingId::HTMLEnableBckGrndImage));
    EXPECT_EQ(dialog->Variables().Find("Background_Image")->ValueText(), "back.png");
    ASSERT_NE(Row(*dialog, "Background_Image"), nullptr);

    enabled->setChecked(false);
    EXPECT_EQ(settings.Number(SettingId::HTMLEnableBckGrndImage), 0u);
}

TEST_F(HtmlPublisherDialogTest, SampleBuildsTheSiteWithPicturesAndOpensItsPage)
{
    Settings(tree_).SetText(SettingId::ImageFileName, "live.png");
    auto dialog = MakeDialog();
    dialog->Sample();
    const std::string sample = home_.File("Sample");
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(sample + "/webcam.htm")));
    EXPECT_TRUE(fs::exists(sample + "/webcam.htm"));
    EXPECT_EQ(ReadFile(sample + "/live.png").substr(1, 3), "PNG");
}

TEST_F(HtmlPublisherDialogTest, PublishAfterAFailedGenerationUploadsNothingAndSaysWhy)
{
    Settings(tree_).SetText(SettingId::Domain, "127.0.0.1");
    auto dialog = MakeDialog();
    Settings(tree_).SetText(SettingId::HTMLScheme, "Gone");
    fs::create_directories(home_.File("Sample"));
    WriteFile(home_.File("Sample/webcam.htm"), "a page of another day");
    bool uploadRan = false;
    dialog->SetUploadHook([&](FtpUploadDialog&) { uploadRan = true; });
    EXPECT_FALSE(dialog->Publish());
    EXPECT_FALSE(uploadRan);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Nothing was published.")));
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("\"Gone\""))) << messages_[0].toStdString();
}

TEST_F(HtmlPublisherDialogTest, PublishUploadsThePagesToTheFtpFolder)
{
    TempDir serverDir;
    const std::string serverHome = serverDir.File("home");
    fs::create_directories(serverHome);
    test::LocalServer server(test::NetScript("ftp_server.py"),
                             {"--home", serverHome, "--user", "cam:secret"},
                             serverDir.File("server.log"));
    ASSERT_TRUE(server.Started()) << server.Error();
    Settings settings(tree_);
    settings.SetText(SettingId::Domain, "127.0.0.1");
    settings.SetText(SettingId::UserName, "cam");
    settings.SetText(SettingId::Password, "secret");
    settings.SetText(SettingId::RootDirectory, "webcam");

    auto dialog = MakeDialog();
    dialog->SetUploadHook([&](FtpUploadDialog& upload) {
        upload.SetServerPort(server.Port());
        QTimer::singleShot(20000, &upload, &QDialog::reject);  // never hang on a failure
    });
    EXPECT_TRUE(dialog->Publish());
    EXPECT_EQ(ReadFile(serverHome + "/webcam/webcam.htm"), ReadFile(home_.File("Sample/webcam.htm")));
    EXPECT_TRUE(fs::exists(serverHome + "/webcam/style.css"));
    EXPECT_FALSE(fs::exists(serverHome + "/webcam/webcam.jpg"));  // pictures go up with publishing
}

}  // namespace
}  // namespace stillwave
