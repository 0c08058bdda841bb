/*
 * Takes screen shots at requested sizes, on the user interface thread and from workers, and checks
 * the disk copy and the dialog that edits the same settings. A worker's request is answered only
 * while the main thread processes events, so those tests pump the event loop until the workers are
 * done and join them afterwards. The file tests share one settings tree, an event log and a
 * temporary directory: settings go in, and image files, log titles or dialog messages are what
 * they check.
 */
#include "frame/FrameSurface.h"
#include "compose/ScreenShot.h"
#include "compose/ui/ScreenCaptureDialog.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>

#include <atomic>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

namespace stillwave {
namespace {

TEST(ScreenShot, RefusesSidesOfZeroAndAboveFiveThousand)
{
    // Each pair has one bad side and one good one, so width and height are both shown to be
    // checked; 5001 is the first size over the limit.
    const std::pair<std::uint32_t, std::uint32_t> refused[] = {{0, 240}, {320, 0}, {5001, 240},
                                                              {320, 6000}};
    for (const auto& [width, height] : refused) {
        FrameSurface surface;
        EXPECT_FALSE(TakeScreenShot(surface, width, height)) << width << " x " << height;
        EXPECT_FALSE(surface.IsValid());
    }
}

TEST(ScreenShot, ScalesTheScreenToTheAskedSizeWithoutKeepingItsShape)
{
    FrameSurface surface;
    ASSERT_TRUE(TakeScreenShot(surface, 1024, 768));
    EXPECT_EQ(surface.Width(), 1024);
    EXPECT_EQ(surface.Height(), 768);
    // Uses the same surface again, which must change to the new size, and a shape no ordinary
    // screen has.
    ASSERT_TRUE(TakeScreenShot(surface, 17, 300));
    EXPECT_EQ(surface.Width(), 17);
    EXPECT_EQ(surface.Height(), 300);
}

TEST(ScreenShot, AWorkerGetsTheScreenReadOnTheUserInterfaceThread)
{
    std::atomic<bool> done{false};
    // A plain bool is enough: it is read only after join, which makes the worker's write visible.
    bool taken = false;
    FrameSurface surface;
    std::thread worker([&] {
        taken = TakeScreenShot(surface, 32, 24);
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Joining straight away would block the thread the worker is waiting for. The time limit ends
    // this loop only; the join below still waits for the worker.
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(surface.Width(), 32);
}

// Workers asking at the same time are all answered, whether one screen read serves them
// together or each gets its own.
TEST(ScreenShot, WorkersAskingAtOnceAreAllAnswered)
{
    constexpr int kWorkers = 4;
    std::atomic<int> done{0};
    // Sized before the workers start, so no element moves while they write through references.
    std::vector<FrameSurface> surfaces(kWorkers);
    // char rather than bool, because std::vector<bool> packs its elements into shared bits and
    // workers writing neighbouring ones would race.
    std::vector<char> taken(kWorkers, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&, i] {
            // Each worker asks for its own width, 16 to 19, so an answer that reached the wrong
            // surface would show.
            taken[i] = TakeScreenShot(surfaces[i], 16 + i, 12);
            ++done;
        });
    }
    QElapsedTimer timer;
    timer.start();
    while (done < kWorkers && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < kWorkers; ++i) {
        EXPECT_TRUE(taken[i]) << i;
        EXPECT_EQ(surfaces[i].Width(), 16 + i);
    }
}

// Gives each test a fresh directory, log and settings tree, so files, posted titles and stored
// values do not carry over between tests.
class ScreenShotFilesTest : public ::testing::Test {
protected:
    ScreenShotFilesTest() : log_(store_), settings_(tree_) {}

    std::string PathOf(const char* name) const { return dir_.Path() + "/" + name; }
    std::vector<std::string> PostedTitles() const
    {
        std::vector<std::string> titles;
        for (const LogRecord& record : log_.Records())
            titles.push_back(record.title);
        return titles;
    }

    test::TempDir dir_;
    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    Settings settings_;
};

TEST_F(ScreenShotFilesTest, PublishingWritesTheDiskCopyOnlyForAKnownType)
{
    settings_.SetNumber(SettingId::SShotWidth, 64);
    settings_.SetNumber(SettingId::SShotHeight, 48);
    settings_.SetNumber(SettingId::SShotToDisk, 1);

    settings_.SetText(SettingId::SShotDiskFile, PathOf("shot.png"));
    FrameSurface surface;
    ASSERT_TRUE(PublishingScreenShot(surface, settings_, log_));
    QImage written(QString::fromStdString(PathOf("shot.png")));
    EXPECT_EQ(written.size(), QSize(64, 48));

    // A gif name skips the copy without a word; the shot itself still counts.
    settings_.SetText(SettingId::SShotDiskFile, PathOf("shot.gif"));
    EXPECT_TRUE(PublishingScreenShot(surface, settings_, log_));
    EXPECT_FALSE(std::filesystem::exists(PathOf("shot.gif")));

    // A file that cannot be written is reported under "Image".
    settings_.SetText(SettingId::SShotDiskFile, PathOf("missing/shot.jpg"));
    EXPECT_TRUE(PublishingScreenShot(surface, settings_, log_));
    // Exactly one title after three shots, so neither the png that was written nor the skipped gif
    // posted anything.
    EXPECT_EQ(PostedTitles(), std::vector<std::string>{"Image"});

    // Here the shot itself is refused for its width, and that gives false, whereas a failed disk
    // copy above did not.
    settings_.SetNumber(SettingId::SShotWidth, 6000);
    EXPECT_FALSE(PublishingScreenShot(surface, settings_, log_));
}

TEST_F(ScreenShotFilesTest, CaptureNowChecksTheEditedValuesInOrder)
{
    struct Case {
        const char* width;
        const char* height;
        const char* file;
        // Null means that the capture is expected to succeed without a message.
        const char* message;
    };
    // The first six rows have one fault each, so the message names its cause. Text that is not a
    // number is refused like a size of zero.
    const Case cases[] = {
        {"320", "240", "", "You must specify a file name"},
        {"0", "240", "a.jpg", "Invalid image size"},
        {"320", "5001", "a.jpg", "Invalid image size"},
        {"x", "240", "a.jpg", "Invalid image size"},
        {"320", "240", "a.gif", "GIF/LZW not supported due to Unisys patent enforcement"},
        {"320", "240", "a.xyz", "Unrecognized file extention"},
        {"320", "240", "a.jpg", nullptr},
    };
    for (const Case& c : cases) {
        ScreenCaptureDialog dialog(settings_, log_);
        QString shown;
        // Takes the message in place of a box that would wait for a click; shown stays empty when
        // nothing is reported.
        dialog.SetMessageSink([&](QMessageBox::Icon, const QString&, const QString& text) {
            shown = text;
        });
        dialog.findChild<QLineEdit*>(QStringLiteral("width"))->setText(QString::fromLatin1(c.width));
        dialog.findChild<QLineEdit*>(QStringLiteral("height"))->setText(QString::fromLatin1(c.height));
        // An empty name is passed on as it is, since PathOf would turn it into the directory path
        // and the check for a missing name would not be reached.
        const std::string file = *c.file ? PathOf(c.file) : std::string();
        dialog.findChild<QLineEdit*>(QStringLiteral("diskFile"))->setText(QString::fromStdString(file));
        const bool written = dialog.CaptureNow();
        EXPECT_EQ(written, c.message == nullptr) << c.file;
        EXPECT_EQ(shown.toStdString(), c.message ? c.message : "") << c.file;
    }
    // Earlier rows name a.jpg too but are refused, so this file comes from the last row.
    EXPECT_EQ(QImage(QString::fromStdString(PathOf("a.jpg"))).size(), QSize(320, 240));
    // Capture Now stores nothing.
    EXPECT_FALSE(settings_.Has(SettingId::SShotWidth));
}

TEST_F(ScreenShotFilesTest, OkStoresTheFieldsAndCancelDoesNot)
{
    {
        ScreenCaptureDialog dialog(settings_, log_);
        // Nothing is stored yet, so the field starts empty; the dialog reopened at the end shows
        // the stored width instead.
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("width"))->text().isEmpty());
        dialog.findChild<QLineEdit*>(QStringLiteral("width"))->setText(QStringLiteral("640"));
        dialog.reject();
    }
    // The 640 typed before reject must not have reached the settings.
    EXPECT_FALSE(settings_.Has(SettingId::SShotWidth));
    {
        ScreenCaptureDialog dialog(settings_, log_);
        dialog.findChild<QLineEdit*>(QStringLiteral("width"))->setText(QStringLiteral("640"));
        dialog.findChild<QLineEdit*>(QStringLiteral("height"))->setText(QStringLiteral("480"));
        dialog.findChild<QLineEdit*>(QStringLiteral("diskFile"))->setText(QStringLiteral("/tmp/s.jpg"));
        dialog.accept();
    }
    EXPECT_EQ(settings_.Number(SettingId::SShotWidth), 640u);
    EXPECT_EQ(settings_.Number(SettingId::SShotHeight), 480u);
    EXPECT_EQ(settings_.Number(SettingId::SShotToDisk), 0u);
    EXPECT_EQ(settings_.Text(SettingId::SShotDiskFile), "/tmp/s.jpg");
    ScreenCaptureDialog reopened(settings_, log_);
    EXPECT_EQ(reopened.findChild<QLineEdit*>(QStringLiteral("width"))->text(), QStringLiteral("640"));
}

}  // namespace
}  // namespace stillwave
