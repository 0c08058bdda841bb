/*
 * Drives the cameras page as a user would, by finding its widgets by object name and clicking
 * them, and checks the camera list, the settings tree and the result of a camera test. Dialogs are
 * answered by a hook set before the click that opens them. The camera tests run against a local
 * CameraServer, whose address is written to the tree before the page is made from it.
 */
#include "capture/ui/CamerasPage.h"

#include "CameraServer.h"
#include "capture/ui/CameraEditDialog.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace stillwave {
namespace {

// Fills the edit dialog's boxes (those given) and presses OK.
std::function<void(QDialog&)> Fill(std::map<QString, QString> boxes)
{
    // The boxes are captured by value because the page keeps the hook after Fill() has returned.
    return [boxes](QDialog& dialog) {
        for (const auto& [name, text] : boxes)
            dialog.findChild<QLineEdit*>(name)->setText(text);
        // Queued, so that accept() runs from an event loop after the hook has returned, not in the
        // middle of it.
        QMetaObject::invokeMethod(&dialog, &QDialog::accept, Qt::QueuedConnection);
    };
}

TEST(CamerasPageTest, AddEditRemoveAndApplyKeepThePasswordOutOfSight)
{
    ConfigTree tree;
    CamerasPage page(tree);
    page.SetDialogHook(Fill({{QStringLiteral("name"), QStringLiteral("Gate")},
                             {QStringLiteral("url"), QStringLiteral("rtsp://gate/live")},
                             {QStringLiteral("userName"), QStringLiteral("admin")},
                             {QStringLiteral("password"), QStringLiteral("hunter2")}}));
    page.findChild<QPushButton*>(QStringLiteral("add"))->click();
    // This replaces the first hook. Only the address is filled in, so a camera without name or
    // login must be accepted too.
    page.SetDialogHook(Fill({{QStringLiteral("url"), QStringLiteral("http://porch/cam.mjpg")}}));
    page.findChild<QPushButton*>(QStringLiteral("add"))->click();
    ASSERT_EQ(page.Cameras().size(), 2u);

    // Editing with the password box left empty keeps the password.
    auto* list = page.findChild<QTreeWidget*>(QStringLiteral("cameras"));
    list->setCurrentItem(list->topLevelItem(0));
    page.SetDialogHook([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("password"))->text(), QString());
        dialog.findChild<QComboBox*>(QStringLiteral("transport"))->setCurrentIndex(1);
        QMetaObject::invokeMethod(&dialog, &QDialog::accept, Qt::QueuedConnection);
    });
    page.findChild<QPushButton*>(QStringLiteral("edit"))->click();
    EXPECT_EQ(page.Cameras()[0].password, "hunter2");
    EXPECT_EQ(page.Cameras()[0].transport, "udp");
    // The password must not show up in any column of any row, now that the first camera has one.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        for (int column = 0; column < 3; ++column)
            EXPECT_FALSE(list->topLevelItem(i)->text(column).contains(QStringLiteral("hunter2")));

    tree.GetGroup("Camera 3");  // left from an earlier list
    page.Apply(tree);
    const std::vector<NetworkCameraSettings> stored = NetworkCameraSettings::ReadAll(tree);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Gate");
    EXPECT_EQ(stored[1].url, "http://porch/cam.mjpg");
    // ReadAll() finding two cameras is not enough: the surplus group itself has to be gone from
    // the tree.
    EXPECT_FALSE(tree.FindGroup("Camera 3"));

    list->setCurrentItem(list->topLevelItem(0));
    page.findChild<QPushButton*>(QStringLiteral("remove"))->click();
    page.Apply(tree);
    ASSERT_EQ(NetworkCameraSettings::ReadAll(tree).size(), 1u);
    // Groups are numbered from 1 without gaps, so with "Gate" removed the porch camera moves from
    // "Camera 2" to "Camera 1".
    EXPECT_EQ(NetworkCameraSettings::Read(tree, 1)->url, "http://porch/cam.mjpg");
    EXPECT_FALSE(tree.FindGroup("Camera 2"));
}

TEST(CamerasPageTest, TestShowsOnePictureOrTheReason)
{
    test::CameraServer server("snapshot",
                              {"--size", "176x144", "--user", "cam", "--password", "right"});
    ASSERT_TRUE(server.Started()) << server.Error();
    // One server serves both rounds, but the tree, the page and the result variables are new in
    // each, so the picture from the right password cannot pass for a result of the wrong one.
    for (const char* password : {"right", "wrong"}) {
        SCOPED_TRACE(password);
        ConfigTree tree;
        NetworkCameraSettings camera;
        camera.url = server.Url();
        camera.userName = "cam";
        camera.password = password;
        NetworkCameraSettings::WriteAll(tree, {camera});
        CamerasPage page(tree);
        QImage picture;
        QString reason;
        bool done = false;
        page.SetTestSink([&](const QImage& shown, const QString& why) {
            picture = shown;
            reason = why;
            done = true;
        });
        page.findChild<QPushButton*>(QStringLiteral("test"))->click();
        // The test's result comes later through the sink, so events have to be processed until it
        // has been called.
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return done; }, 30000));
        if (std::string(password) == "right") {
            EXPECT_EQ(picture.size(), QSize(176, 144));
            EXPECT_EQ(reason, QString());
        } else {
            EXPECT_TRUE(picture.isNull());
            // The reason has to carry the server's HTTP status, 401 for a refused login, not just
            // say that the test failed.
            EXPECT_TRUE(reason.contains(QStringLiteral("401"))) << reason.toStdString();
        }
    }
}

TEST(CamerasPageTest, ClosingThePageEndsATestOfACameraThatNeverAnswers)
{
    test::CameraServer server("silent");
    ASSERT_TRUE(server.Started()) << server.Error();
    ConfigTree tree;
    NetworkCameraSettings camera;
    // Put together by hand because Url() gives an http address for the "silent" kind.
    camera.url = "rtsp://127.0.0.1:" + std::to_string(server.Port()) + "/cam";
    NetworkCameraSettings::WriteAll(tree, {camera});
    // Made before the page is destroyed, so that it is in place should the destructor block on the
    // camera.
    test::Watchdog watchdog(30000, "closing the cameras page during a test");
    auto page = std::make_unique<CamerasPage>(tree);
    page->findChild<QPushButton*>(QStringLiteral("test"))->click();
    // Without this check the test would also pass if no camera test had been running.
    EXPECT_TRUE(page->Testing());
    // No events are processed between the click and this line, so the destructor has to end the
    // running test by itself.
    page.reset();
}

}  // namespace
}  // namespace stillwave
