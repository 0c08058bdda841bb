#include "app/ui/ArchivePage.h"
#include "app/ui/TimelapseDialog.h"

#include "../archive/ArchiveTestSupport.h"
#include "archive/Archiver.h"
#include "archive/PictureArchive.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <filesystem>

namespace stillwave {
namespace {

namespace fs = std::filesystem;

template <typename Widget>
Widget* Find(const QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(ArchivePage, ShowsAndStoresTheArchiveSettingsAndRefusesUnusableNames)
{
    ConfigTree tree;
    Settings settings(tree);
    settings.SetNumber(SettingId::ArchiveMaxMB, 500);
    settings.SetText(SettingId::TimelapseTime, "05:45");
    ArchivePage page(settings);
    std::vector<QString> messages;
    page.SetMessageSink([&](QMessageBox::Icon, const QString&, const QString& text) {
        messages.push_back(text);
    });
    EXPECT_EQ(Find<QLineEdit>(page, "archiveName")->text().toStdString(), "%Y/%m/%d/%H%M%S.jpg");
    EXPECT_EQ(Find<QSpinBox>(page, "archivePeriod")->value(), 60);
    EXPECT_EQ(Find<QSpinBox>(page, "archiveMaxMB")->value(), 500);
    EXPECT_EQ(Find<QTimeEdit>(page, "timelapseTime")->time(), QTime(5, 45));

    Find<QCheckBox>(page, "archiveEnabled")->setChecked(true);
    Find<QSpinBox>(page, "archivePeriod")->setValue(10);
    Find<QSpinBox>(page, "timelapseWidth")->setValue(1280);
    Find<QTimeEdit>(page, "timelapseTime")->setTime(QTime(1, 5));
    Find<QLineEdit>(page, "archiveName")->setText(QStringLiteral("%a/%H%M.jpg"));
    EXPECT_FALSE(page.Apply(settings));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("ArchiveName"))) << messages[0].toStdString();
    EXPECT_FALSE(settings.Switch(SettingId::ArchiveEnabled)) << "nothing stored";

    Find<QLineEdit>(page, "archiveName")->setText(QStringLiteral("cam/%F/%H%M%S.jpg"));
    ASSERT_TRUE(page.Apply(settings));
    EXPECT_TRUE(settings.Switch(SettingId::ArchiveEnabled));
    EXPECT_EQ(settings.Number(SettingId::ArchivePeriod), 10u);
    EXPECT_EQ(settings.Number(SettingId::TimelapseWidth), 1280u);
    EXPECT_EQ(settings.Text(SettingId::TimelapseTime), "01:05");
    EXPECT_EQ(settings.Text(SettingId::ArchiveName), "cam/%F/%H%M%S.jpg");
}

// The dialog offers the day before, makes its video on the archiver's thread while the bar
// follows, and says what it made.
TEST(TimelapseDialog, MakesTheVideoOfTheDayBeforeWithItsProgress)
{
    test::TempDir home;
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    Settings(tree).SetNumber(SettingId::TimelapseFps, 10);
    const std::time_t yesterday = test::LocalTime(2027, 1, 2);
    {
        PictureArchive archive(log, home.Path() + "/Archive",
                               *ArchiveNamePattern::Make("%Y/%m/%d/%H%M%S.jpg", nullptr), {});
        archive.Open(yesterday);
        for (int minute = 0; minute < 30; ++minute)
            ASSERT_TRUE(archive.Store(test::JpegPicture(160, 120, minute),
                                      yesterday + 3600 + minute * 60, nullptr));
    }
    Archiver archiver(tree, log, home.Path(), {});
    archiver.Start();
    TimelapseDialog dialog(archiver, test::LocalTime(2027, 1, 3, 12, 0));
    EXPECT_EQ(dialog.OutputBox()->text().toStdString(),
              home.Path() + "/Archive/timelapse-2027-01-02.mp4");
    EXPECT_EQ(dialog.FromBox()->dateTime().toSecsSinceEpoch(), yesterday);

    // A range the wrong way round is refused before anything starts.
    dialog.ToBox()->setDateTime(QDateTime::fromSecsSinceEpoch(yesterday - 60));
    QTest::mouseClick(dialog.MakeButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.Outcome().contains(QStringLiteral("must come after"))) << dialog.Outcome().toStdString();
    dialog.ToBox()->setDateTime(QDateTime::fromSecsSinceEpoch(yesterday + 86400));

    bool made = false, finished = false;
    QObject::connect(&dialog, &TimelapseDialog::Finished, [&](bool ok) {
        finished = true;
        made = ok;
    });
    QTest::mouseClick(dialog.MakeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.MakeButton()->isEnabled()) << "one video at a time";
    ASSERT_TRUE(test::WaitUntil([&] {
        QCoreApplication::processEvents();
        return finished;
    }, 60000, 5));
    EXPECT_TRUE(made) << dialog.Outcome().toStdString();
    EXPECT_TRUE(dialog.Outcome().contains(QStringLiteral("30 pictures"))) << dialog.Outcome().toStdString();
    EXPECT_EQ(dialog.Progress()->value(), dialog.Progress()->maximum());
    EXPECT_EQ(dialog.Progress()->maximum(), 30);
    EXPECT_TRUE(fs::exists(home.Path() + "/Archive/timelapse-2027-01-02.mp4"));
    EXPECT_EQ(dialog.CancelButton()->text().toStdString(), "Close");
}

}  // namespace
}  // namespace stillwave
