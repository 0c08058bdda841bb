/*
 * Tests the main window, several dialogs, the splash window and the link between video capture and
 * the window, using real widgets and a test pattern device in place of a camera. Timed behaviour
 * is driven by running the event loop for a bounded time, and code that blocks in a modal loop is
 * watched by timers set up before it is entered. The capture tests build the same chain: a store,
 * a log, a tree and a window, then the controller, the frame flow and the commands that join them.
 * Each object there is declared after those it is given, so it is destroyed before them.
 */
#include "app/TipOfTheDay.h"
#include "app/ui/AboutDialog.h"
#include "app/FrameFlow.h"
#include "app/ui/CaptureCommands.h"
#include "app/ui/CloseDialog.h"
#include "config/ui/TitleFit.h"
#include "compose/ui/CStillwaveView.h"
#include "capture/CaptureController.h"
#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SettingsDialog.h"
#include "app/ui/SetupWizard.h"
#include "app/ui/SetupWizardSteps.h"
#include "compose/FramePipeline.h"
#include "app/ui/SplashWindow.h"
#include "app/ui/TipDialog.h"
#include "config/Settings.h"
#include "platform/UserStore.h"
#include "compose/ui/ChromaKeyDialog.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QPushButton>

namespace stillwave {
namespace {

// Flattens the menu bar into one list that can be compared in a single step: a menu's title, then
// its items in order with two spaces in front. Separators are left out, so moving one does not
// fail the test. Each entry of the bar must have a menu, as it is used without a check.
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
    window.SetHelpAddresses(QStringLiteral("help@example.org"), QStringLiteral("www.example.org"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvello Stillwave"));
    EXPECT_EQ(window.StatusText(), QStringLiteral("Idle"));
    // The order counts as well as the texts, and "&" marks the shortcut letter, so a moved item or
    // a changed shortcut fails the comparison.
    const QStringList expected = {
        QStringLiteral("&File"), QStringLiteral("  &Save Video Frame"),
        QStringLiteral("  &New Overlay"), QStringLiteral("  &Load Overlay"),
        QStringLiteral("  S&ave Overlay"), QStringLiteral("  &Print..."),
        QStringLiteral("  Print Pre&view"), QStringLiteral("  P&rint Setup..."),
        QStringLiteral("  E&xit"),
        QStringLiteral("&Edit"), QStringLiteral("  U&ndo"), QStringLiteral("  &Redo"),
        QStringLiteral("  Cu&t"), QStringLiteral("  &Copy"),
        QStringLiteral("  &Paste"), QStringLiteral("  &Delete"), QStringLiteral("  D&uplicate"),
        QStringLiteral("&View"), QStringLiteral("  &Toolbar"), QStringLiteral("  &Overlay Tools"),
        QStringLiteral("  &Refresh Video"), QStringLiteral("  &Event Log"),
        QStringLiteral("  &Properties"), QStringLiteral("  Zoom to &Fit"),
        QStringLiteral("  &Actual Size"),
        QStringLiteral("V&ideo"), QStringLiteral("  Co&nnect to Video Driver"),
        QStringLiteral("  &Preview Mode"), QStringLiteral("  &Source"), QStringLiteral("  &Format"),
        QStringLiteral("  &Display"), QStringLiteral("  &Compression"), QStringLiteral("  &Effects"),
        QStringLiteral("  E&mail Image"),
        QStringLiteral("&Options"), QStringLiteral("  Setup &Wizard"),
        QStringLiteral("  &General Settings"), QStringLiteral("  &FTP Settings"),
        QStringLiteral("  &JPEG Settings"), QStringLiteral("  Sc&reen Shot Settings"),
        QStringLiteral("  &Sounds"), QStringLiteral("  &Dial-up Settings"),
        QStringLiteral("  &E-mail Settings"), QStringLiteral("  &Chroma Keying"),
        QStringLiteral("  &HTML Publisher"), QStringLiteral("  &Motion Settings"),
        QStringLiteral("  E&nable Motion Detection"), QStringLiteral("  Enable FTP &Publishing"),
        QStringLiteral("  &Upload One Frame"), QStringLiteral("  Make &Timelapse..."),
        QStringLiteral("&Help"), QStringLiteral("  &Contents and Index"),
        QStringLiteral("  E-Mail &Support"), QStringLiteral("  www.example.org"),
        QStringLiteral("  Tip of the Day"), QStringLiteral("  &About"),
    };
    EXPECT_EQ(MenuTexts(window), expected);
    // Separators are kept here, unlike in MenuTexts: they have no text and show up as the empty
    // strings in the expected list, which pins down the grouping of the tray menu too.
    QStringList tray;
    for (QAction* item : window.TrayMenu()->actions())
        tray << item->text();
    EXPECT_EQ(tray, (QStringList{QStringLiteral("&About"), QString(), QStringLiteral("E-&mail Image"),
                                 QString(), QStringLiteral("&Enable Publishing"), QString(),
                                 QStringLiteral("E&xit")}));
}

// The width of a dialog once shown, with or without the program's title fitting.
int ShownWidth(QDialog& dialog, bool fitted)
{
    TitleFitter fitter;
    // Installed on the application, the filter sees the events of every widget, including those
    // the dialog gets when it is shown; it must be in place before show().
    if (fitted)
        qApp->installEventFilter(&fitter);
    dialog.show();
    test::ProcessEventsFor(20);  // a dialog of fixed size takes its new size from the layout
    const int width = dialog.width();
    dialog.hide();
    // The fitter is a local object, so it is taken off before the function returns. Removing a
    // filter that was not installed does nothing, hence no test of `fitted`.
    qApp->removeEventFilter(&fitter);
    return width;
}

// Short contents under a longer title: the dialog leaves the title bar room for the whole
// title beside the window's icon and buttons.
TEST(TitleFitter, DialogsAreWideEnoughForTheirWholeTitle)
{
    // Functions rather than dialogs, because two fresh instances of each are needed: one is
    // measured without fitting and one with it, and showing a dialog can already change its size.
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [] { return std::make_unique<CloseDialog>(true); },
        [] {
            return std::make_unique<QMessageBox>(QMessageBox::Warning,
                                                 QStringLiteral("Unable to save image"),
                                                 QStringLiteral("Disk full"));
        },
    };
    for (const auto& make : dialogs) {
        const std::unique_ptr<QDialog> plain = make();
        const std::unique_ptr<QDialog> fitted = make();
        SCOPED_TRACE(fitted->windowTitle().toStdString());
        // Worked out before the dialog is shown, so the target does not depend on the width that
        // fitting gives it.
        const int needed = TitleBarWidth(*fitted);
        EXPECT_GT(needed, QFontMetrics(qApp->font()).horizontalAdvance(fitted->windowTitle()) + 100)
            << "room for the icon and the buttons";
        // Guards the test itself: if the plain dialog were already wide enough, the next check
        // would pass without any fitting.
        EXPECT_LT(ShownWidth(*plain, false), needed) << "the title did not fit before";
        EXPECT_GE(ShownWidth(*fitted, true), needed);
        // Fitting may widen the dialog but must not shorten or change its title.
        EXPECT_EQ(fitted->windowTitle(), plain->windowTitle());
    }
}

TEST(AboutDialog, ShowsNameAndVersion)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Orvello Stillwave"));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("versionLine"));
    // Stops here if the label is missing, as the next line uses the pointer.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Orvello Stillwave 1.15"));
}

TEST(TipDialog, GoesOnWhereTheLastOneStoppedAndRemembersTheChoice)
{
    UserStore store;
    store.SetNumber(kTipSection, kTipFilePos, 1000000);  // past the end: first tip
    store.SetNumber(kTipSection, kTipStartUp, 0);
    // A second cursor over the same tips, started at 0, supplies the expected texts, so the test
    // does not depend on their wording. It has to advance in step with the dialog: one Next() for
    // each tip shown.
    TipCursor reference(BuiltInTips(), 0);
    const std::string first = reference.Next();
    const std::string second = reference.Next();
    {
        TipDialog dialog(store, BuiltInTips());
        EXPECT_EQ(dialog.CurrentTip().toStdString(), first);
        dialog.ShowNextTip();
        EXPECT_EQ(dialog.CurrentTip().toStdString(), second);
        // The stored 0 means that tips are shown at start-up, and the dialog's check box stands
        // for the same choice.
        EXPECT_TRUE(TipDialog::ShowAtStartUp(store));
        dialog.findChild<QCheckBox*>()->setChecked(false);
        // The cleared box counts once the dialog is accepted; the block then ends the dialog's
        // life, so the checks below read what was left in the store.
        dialog.accept();
    }
    EXPECT_FALSE(TipDialog::ShowAtStartUp(store));
    // The reference has given out two tips, so its offset is where the following one begins. The
    // fallback of -1 cannot be taken for an offset if nothing was stored.
    EXPECT_EQ(store.GetNumber(kTipSection, kTipFilePos, -1), static_cast<long long>(reference.Offset()));
    TipDialog again(store, BuiltInTips());
    // A new dialog on the same store goes on with the tip after the second, which the reference
    // gives with its next call.
    EXPECT_EQ(again.CurrentTip().toStdString(), reference.Next());
}

TEST(SplashWindow, StaysWhileKeptOpenAndClosesAtTheNextTick)
{
    // The test never deletes the window. QPointer turns null when the object is destroyed, so it
    // can be asked about a splash that has deleted itself.
    QPointer<SplashWindow> splash = new SplashWindow;
    splash->ShowSplash(50);
    test::ProcessEventsFor(300);  // past the display time, still kept open: re-checks every second
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    splash->SetKeepOpen(false);
    // The window may have only just made a check when it is released, so the wait covers one whole
    // interval and 500 ms to spare.
    test::ProcessEventsFor(SplashWindow::kRecheckMs + 500);
    // Null is tested first: the window may already be gone, and isVisible() may then not be
    // called.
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
    OverlaySet overlays;
    FrameFlow flow(tree, capture, overlays, &log);
    CaptureCommands commands(window, capture);
    commands.AttachPipeline(tree, flow);
    // Held by reference across the connection changes, so each later check reads the present size
    // of the same surface: 320 wide without a device, 640 once connected and 320 again after
    // Disconnect.
    const FrameSurface& composed = commands.Pipeline()->Composed();
    EXPECT_EQ(composed.Width(), 320) << "no device: a 320 x 240 picture";
    const auto action = [&window](Command id) { return window.Action(id); };
    EXPECT_FALSE(action(Command::Preview)->isEnabled());
    EXPECT_FALSE(action(Command::Source)->isEnabled());
    EXPECT_FALSE(action(Command::Compression)->isEnabled());

    // A window too small for the picture grows to show it whole.
    window.show();
    // Starts from the smallest size the window allows, so the later check on the central widget
    // shows that connecting made it grow.
    window.resize(window.minimumSize());
    ASSERT_TRUE(capture.Connect(0));
    EXPECT_TRUE(action(Command::Connect)->isChecked());
    EXPECT_TRUE(action(Command::Preview)->isEnabled());
    EXPECT_TRUE(action(Command::Source)->isEnabled());
    EXPECT_TRUE(action(Command::Format)->isEnabled());
    EXPECT_TRUE(action(Command::Compression)->isEnabled());
    EXPECT_FALSE(action(Command::Display)->isEnabled());  // no device has a display dialog
    EXPECT_EQ(composed.Width(), 640);
    EXPECT_EQ(composed.Height(), 480);
    // At least, not exactly: the window has to show the picture whole but may be larger.
    EXPECT_GE(window.centralWidget()->width(), 640);
    EXPECT_GE(window.centralWidget()->height(), 480);

    action(Command::Preview)->trigger();
    EXPECT_TRUE(action(Command::Preview)->isChecked());
    // Lets preview run for a while, so Disconnect is tested with frames under way and not only on
    // an idle device.
    test::ProcessEventsFor(200);
    capture.Disconnect();
    EXPECT_EQ(composed.Width(), 320);
    // The mask drops the alpha byte, leaving red, green and blue, each 0x40. The point (160, 120)
    // is the middle of the 320 x 240 picture.
    EXPECT_EQ(composed.Image().pixel(160, 120) & 0xFFFFFFu, 0x404040u) << "grey without a frame";
    EXPECT_FALSE(action(Command::Connect)->isChecked());
}

// The print preview holds the picture still while it is open and gives the live picture back
// when it closes.
TEST(CaptureCommands, PrintPreviewGivesThePreviewModeBack)
{
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    MainWindow window;
    CaptureController capture(tree, log, test::TestPatternOnly());
    OverlaySet overlays;
    FrameFlow flow(tree, capture, overlays, &log);
    CaptureCommands commands(window, capture);
    commands.AttachPipeline(tree, flow);
    window.show();
    ASSERT_TRUE(capture.Connect(0));
    // Both modes are tried, because restoring must mean the earlier mode: after 1 preview runs
    // again, and after 0 it must stay off.
    for (const int mode : {1, 0}) {
        capture.SetPreviewMode(mode);
        // No mode has the value -1, so a timer that did not fire while the preview was open shows
        // up as a failure.
        int modeWhileOpen = -1;
        // Set before the preview opens, since ShowPrintPreview returns only after it is closed.
        // The timer fires in the preview's own event loop, notes the mode there and closes the
        // window, which lets the call return.
        QTimer::singleShot(100, [&] {
            modeWhileOpen = capture.PreviewMode();
            if (QWidget* preview = QApplication::activeModalWidget())
                preview->close();
        });
        QPrinter printer(QPrinter::ScreenResolution);
        // PDF output needs no printer on the machine running the test.
        printer.setOutputFormat(QPrinter::PdfFormat);
        commands.View()->ShowPrintPreview(printer);
        EXPECT_EQ(modeWhileOpen, 0) << "mode " << mode;
        EXPECT_EQ(capture.PreviewMode(), mode);
        EXPECT_EQ(window.Action(Command::Preview)->isChecked(), mode == 1);
    }
}

// A chroma key background that cannot be read is told once, not with every frame: one entry in
// the event log, and a note in the chroma key editor.
TEST(CaptureCommands, AnUnreadableChromaBackgroundIsReportedOnce)
{
    test::TempDir dir;
    const std::string broken = dir.File("broken.png");
    // The file exists and can be opened, but its contents are no image, so it is the decoding that
    // fails.
    test::WriteFile(broken, "not a picture");
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    MainWindow window;
    CaptureController capture(tree, log, test::TestPatternOnly());
    OverlaySet overlays;
    FrameFlow flow(tree, capture, overlays, &log);
    CaptureCommands commands(window, capture);
    commands.AttachPipeline(tree, flow);
    Settings settings(tree);
    // The settings are in the tree before the device is connected, so the very first frame already
    // meets the broken background.
    settings.SetNumber(SettingId::CKEnabled, 1);
    settings.SetNumber(SettingId::CKBackgroundEnabled, 1);
    settings.SetText(SettingId::CKBackgroundImage, broken);

    ASSERT_TRUE(capture.Connect(0));
    // Five frames, each of which needs the background; a report made with every frame would leave
    // five entries.
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(capture.GrabFrame());
    int entries = 0;
    for (const LogRecord& record : log.Records())
        entries += record.title == "Image" && record.location == broken ? 1 : 0;
    EXPECT_EQ(entries, 1);

    // This call returns with the editor still open, so its note can be read before the test closes
    // it.
    commands.Editors()->ShowChromaKey(&window);
    ASSERT_NE(commands.Editors()->ChromaKeyEditor(), nullptr);
    // Only the beginning is compared, which leaves the text free to go on with details.
    EXPECT_TRUE(commands.Editors()->ChromaKeyEditor()->BackgroundProblem().startsWith(
        QStringLiteral("The background picture cannot be used")));
    commands.Editors()->ChromaKeyEditor()->close();
}

// Each modal dialog runs an event loop of its own: under every one of them the frames keep
// coming and the picture keeps being composed from them.
TEST(CaptureCommands, FramesKeepComingUnderModalDialogs)
{
    test::TempDir dir;
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    MainWindow window;
    CaptureController capture(tree, log, test::TestPatternOnly());
    OverlaySet overlays;
    FrameFlow flow(tree, capture, overlays, &log);
    CaptureCommands commands(window, capture);
    commands.AttachPipeline(tree, flow);
    window.show();
    ASSERT_TRUE(capture.Connect(0));
    capture.SetPreviewMode(1);

    // The wizard's factory below captures this by reference, so it lives as long as the whole
    // test. Autostart gets the temporary folder here and in the settings dialog, not the user's
    // own.
    SetupWizardParts wizardParts{tree, capture.Devices(), {}, LoginAutostart(dir.Path()),
                                 "/usr/bin/stillwave", {}, {}};
    // Each dialog is made only when its turn comes. The window is its parent, but the unique_ptr
    // in the loop deletes it first, which also takes it off the window's list of children.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> dialogs[] = {
        {"message box",
         [&] {
             return std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Warning"),
                                                  QStringLiteral("Go on?"), QMessageBox::Ok,
                                                  &window);
         }},
        {"settings",
         [&] {
             SettingsDialogParts parts;
             parts.autostart = LoginAutostart(dir.Path());
             return std::make_unique<SettingsDialog>(tree, std::move(parts),
                                                     SettingsDialog::kEmailMessage, &window);
         }},
        {"setup wizard",
         [&] {
             return std::make_unique<SetupWizard>(tree, SetupWizardSteps(wizardParts), QString(),
                                                  UrlOpener(), &window);
         }},
    };
    constexpr std::uint32_t kFrames = 5;
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QDialog> dialog = make();
        // Taken anew for each dialog, as the counter runs on from one to the next: with 12 frames
        // before, the dialog closes when the count reaches 17.
        const std::uint32_t before = capture.Session().FrameCount();
        // A copy, since the pipeline goes on composing while the dialog is open.
        const QImage shownBefore = commands.Pipeline()->ComposedCopy();
        QImage shownUnder;
        // Polled inside the dialog's own loop; the dialog closes once the frames came, or at the
        // latest after the bound.
        QTimer poll;
        // The dialog is the context object of this connection and of the time limit below, so
        // neither can run once it is gone. That matters for the 20-second timer, which usually
        // outlasts its dialog and would otherwise use variables that no longer exist.
        QObject::connect(&poll, &QTimer::timeout, dialog.get(), [&] {
            if (capture.Session().FrameCount() < before + kFrames)
                return;
            shownUnder = commands.Pipeline()->ComposedCopy();
            dialog->reject();
        });
        // Started before exec(), which blocks until the dialog is closed.
        poll.start(10);
        QTimer::singleShot(20000, dialog.get(), [&] { dialog->reject(); });
        dialog->exec();
        EXPECT_GE(capture.Session().FrameCount(), before + kFrames);
        // The picture is taken only when enough frames came, so it stays null if the time limit
        // closed the dialog.
        EXPECT_FALSE(shownUnder.isNull());
        // The frame count alone would not show that composing went on. QImage compares contents,
        // so two equal pictures fail here even when they are separate copies.
        EXPECT_NE(shownUnder, shownBefore) << "the picture stood still";
    }
}

}  // namespace
}  // namespace stillwave
