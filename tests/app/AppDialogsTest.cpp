#include "app/TipOfTheDay.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/CaptureCommands.h"
#include "capture/CaptureController.h"
#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/TipDialog.h"
#include "config/Settings.h"
#include "platform/UserStore.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>

namespace stillwave {
namespace {

QStringList MenuTexts(const QMainWindow& window)
{
    QStringList texts;
    for (QAction* menu : window.menuBar()->actions()) {
        texts << menu->text();
        for (QAction* item : menu->menu()->actions())
            if (!item->isSeparator())
                texts << QStringLiteral("  ") + item->text();
    }
    return texts;
}

TEST(MainWindow, StartsIdleWithItsTitleAndCommands)
{
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvello Stillwave"));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Idle"));
    const QStringList expected = {
        QStringLiteral("&File"), QStringLiteral("  E&xit"),
        QStringLiteral("&View"), QStringLiteral("  &Refresh Video"), QStringLiteral("  &Event Log"),
        QStringLiteral("&Video"), QStringLiteral("  &Source"), QStringLiteral("  &Format"),
        QStringLiteral("  &Display"), QStringLiteral("  &Compression"),
        QStringLiteral("  E-mail Image"),
        QStringLiteral("&Options"), QStringLiteral("  &Chroma Keying"),
        QStringLiteral("  &HTML Publisher"), QStringLiteral("  &Motion Settings"),
        QStringLiteral("&Help"), QStringLiteral("  Tip of the Day"), QStringLiteral("  &About"),
    };
    EXPECT_EQ(MenuTexts(window), expected);
    auto* tools = window.findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(tools, nullptr);
    const QList<QAction*> buttons = tools->actions();
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [](QAction* action) {
        return action->text() == QStringLiteral("E-mail Image");
    }));
}

TEST(AboutDialog, ShowsNameAndVersion)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Orvello Stillwave"));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("versionLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Orvello Stillwave 1.15"));
}

TEST(TipDialog, GoesOnWhereTheLastOneStoppedAndRemembersTheChoice)
{
    UserStore store;
    store.SetNumber(kTipSection, kTipFilePos, 1000000);  // past the end: first tip
    store.SetNumber(kTipSection, kTipStartUp, 0);
    TipCursor reference(BuiltInTips(), 0);
    const std::string first = reference.Next();
    const std::string second = reference.Next();
    {
        TipDialog dialog(store, BuiltInTips());
        EXPECT_EQ(dialog.CurrentTip().toStdString(), first);
        dialog.ShowNextTip();
        EXPECT_EQ(dialog.CurrentTip().toStdString(), second);
        EXPECT_TRUE(TipDialog::ShowAtStartUp(store));
        dialog.findChild<QCheckBox*>()->setChecked(false);
        dialog.accept();
    }
    EXPECT_FALSE(TipDialog::ShowAtStartUp(store));
    EXPECT_EQ(store.GetNumber(kTipSection, kTipFilePos, -1), static_cast<long long>(reference.Offset()));
    TipDialog again(store, BuiltInTips());
    EXPECT_EQ(again.CurrentTip().toStdString(), reference.Next());
}

TEST(SplashWindow, StaysWhileKeptOpenAndClosesAtTheNextTick)
{
    QPointer<SplashWindow> splash = new SplashWindow;
    splash->ShowSplash(50);
    test::ProcessEventsFor(300);  // past the display time, still kept open: re-checks every second
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    splash->SetKeepOpen(false);
    test::ProcessEventsFor(SplashWindow::kRecheckMs + 500);
    EXPECT_TRUE(splash.isNull() || !splash->isVisible());
    test::ProcessEventsFor(50);  // deferred delete
    EXPECT_TRUE(splash.isNull());
}

}  // namespace
}  // namespace stillwave

namespace stillwave {
namespace {

TEST(CaptureCommands, TheWindowShowsFramesAndTheCaptureState)
{
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    MainWindow window;
    CaptureController capture(tree, log, test::TestPatternOnly());  // device 0: the Test Pattern
    CaptureCommands commands(window, capture);
    OverlaySet overlays;
    commands.AttachPipeline(tree, overlays, &log);
    const FrameSurface& composed = commands.Pipeline()->Composed();
    EXPECT_EQ(composed.Width(), 320) << "no device: a 320 x 240 picture";
    const auto action = [&window](const char* text) {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text() == QString::fromLatin1(text))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(action("Preview Mode") && action("&Source") && action("&Display"));
    EXPECT_FALSE(action("Preview Mode")->isEnabled());
    EXPECT_FALSE(action("&Source")->isEnabled());

    ASSERT_TRUE(capture.Connect(0));
    EXPECT_TRUE(action("Connect to Video Driver")->isChecked());
    EXPECT_TRUE(action("Preview Mode")->isEnabled());
    EXPECT_TRUE(action("&Source")->isEnabled());
    EXPECT_TRUE(action("&Format")->isEnabled());
    EXPECT_FALSE(action("&Display")->isEnabled());  // no device has a display dialog
    EXPECT_EQ(composed.Width(), 640);
    EXPECT_EQ(composed.Height(), 480);

    action("Preview Mode")->trigger();
    EXPECT_TRUE(action("Preview Mode")->isChecked());
    test::ProcessEventsFor(200);
    capture.Disconnect();
    EXPECT_EQ(composed.Width(), 320);
    EXPECT_EQ(composed.Image().pixel(160, 120) & 0xFFFFFFu, 0x404040u) << "grey without a frame";
    EXPECT_FALSE(action("Connect to Video Driver")->isChecked());
}

}  // namespace
}  // namespace stillwave
