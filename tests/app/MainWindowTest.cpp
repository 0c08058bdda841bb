/*
 * Drives a real MainWindow and checks what a user would see: commands are looked up by menu, tool
 * bar or tray text, triggered, and matched against the signals the window emits. Further tests
 * read the state of actions, icons, window size and access keys. The lifecycle tests share a rig
 * that joins a window, its settings, a test pattern capture device and replaceable hooks for the
 * tray and the close question, so no real dialog or tray is needed. Settings must be in place
 * before the close or minimize they are meant to steer, and results are read back from the same
 * tree and store.
 */
#include "app/ui/MainWindow.h"

#include "app/FrameFlow.h"
#include "app/ui/CaptureCommands.h"
#include "app/ui/CloseDialog.h"
#include "app/ui/EffectsCommands.h"
#include "app/ui/HelpCommands.h"
#include "app/ui/OverlayCommands.h"
#include "app/ui/WindowLifecycle.h"
#include "BuildConfig.h"
#include "app/ProfileFiles.h"
#include "capture/CaptureController.h"
#include "compose/ui/CStillwaveView.h"
#include "compose/ui/VideoWindow.h"
#include "config/ConfigTree.h"
#include "config/Placement.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"
#include "support/TestPatternDevices.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace stillwave {
namespace {

// A command as the user reaches it: "<menu> > <item>", "toolbar > <button's name>" or
// "tray > <item>".
QAction* Find(const MainWindow& window, const QString& path)
{
    // A path must split into exactly two parts, so an item whose own text holds " > " cannot be
    // looked up, and an item inside a submenu cannot be reached either.
    const QStringList parts = path.split(QStringLiteral(" > "));
    if (parts.size() != 2)
        return nullptr;
    // Stays empty when no menu has the wanted title, so a wrong menu name ends in a null result
    // just as a wrong item name does.
    QList<QAction*> items;
    // Buttons are matched by iconText(), which carries no access key marks, while menu and tray
    // items below are matched by text() with their "&" in place: "toolbar > Save Frame", but
    // "&File > &Save Video Frame".
    if (parts[0] == QStringLiteral("toolbar")) {
        for (QAction* action : window.ToolBar()->actions())
            if (!action->isSeparator() && action->iconText() == parts[1])
                return action;
        return nullptr;
    }
    if (parts[0] == QStringLiteral("tray")) {
        items = window.TrayMenu()->actions();
    } else {
        for (QAction* menu : window.menuBar()->actions())
            if (menu->text() == parts[0])
                items = menu->menu()->actions();
    }
    // The first item with the text wins. The comparison is exact, so moving an "&" within an
    // item's text makes its path fail here.
    for (QAction* action : items)
        if (action->text() == parts[1])
            return action;
    return nullptr;
}

// One spy on every signal the window declares, so a test sees which of them a command set off.
class SignalSpies {
public:
    explicit SignalSpies(MainWindow& window)
    {
        // Starting at methodOffset() leaves out the signals inherited from QMainWindow, QWidget
        // and QObject. Otherwise window title or icon changes would turn up among the command
        // signals.
        const QMetaObject& meta = MainWindow::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // The spies are keyed by name without parameters, and emplace() keeps the first entry,
            // so signals that share a name would share one spy.
            if (method.methodType() == QMetaMethod::Signal)
                spies_.emplace(QString::fromLatin1(method.name()),
                               std::make_unique<QSignalSpy>(&window, method));
        }
    }
    // The signals emitted since the last call, by name; the arguments of the last one are kept.
    QStringList Take()
    {
        // A name is added once per emission, so a command that fires its signal twice gives two
        // entries and fails a comparison with a one-item list. The names come in the map's
        // alphabetical order, not in the order of emission.
        QStringList fired;
        for (auto& [name, spy] : spies_) {
            for (int i = 0; i < spy->count(); ++i)
                fired << name;
            // With several signals in one round, the arguments of the alphabetically last one
            // remain. With none, the arguments of an earlier round stay, so callers check the
            // returned names first.
            if (!spy->isEmpty())
                lastArguments_ = spy->last();
            // Emptying the spy makes each call report only what happened since the one before.
            spy->clear();
        }
        return fired;
    }
    // The reference is to the member itself, so the next Take() can change what it shows.
    const QList<QVariant>& LastArguments() const { return lastArguments_; }

private:
    // The spies listen to the window passed to the constructor. The tests declare this object
    // after the window, so it is destroyed first.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies_;
    QList<QVariant> lastArguments_;
};

// One way in and the signal expected from it. The page is filled in only for signals that carry a
// SettingsPage; left empty, the arguments are not looked at.
struct Route {
    const char* path;
    const char* signal;
    std::optional<SettingsPage> page = std::nullopt;
};

// Every way in to every command reaches exactly its handler (here: its signal), once.
TEST(MainWindow, EveryMenuItemButtonAndTrayItemReachesItsHandler)
{
    MainWindow window;
    window.SetHelpAddresses(QStringLiteral("help@example.org"), QStringLiteral("www.example.org"));
    // Many commands start disabled, and trigger() on a disabled action does nothing, so without
    // this their routes would report no signal.
    for (const CommandText& command : CommandTexts())
        window.EnableCommand(command.id, true);
    // Created after the setup, so that nothing the setup emits is counted for the first route.
    SignalSpies spies(window);
    using P = SettingsPage;
    // Several paths may lead to one signal, as with the menu, tool bar and tray ways to send the
    // picture by mail. A new command, button or tray item needs a row of its own here, because the
    // loop checks only what is listed.
    const Route routes[] = {
        {"&File > &Save Video Frame", "SaveVideoFrameRequested"},
        {"toolbar > Save Frame", "SaveVideoFrameRequested"},
        {"&File > &New Overlay", "NewOverlayRequested"},
        {"&File > &Load Overlay", "LoadOverlayRequested"},
        {"&File > S&ave Overlay", "SaveOverlayRequested"},
        {"&File > &Print...", "PrintRequested"},
        {"&File > Print Pre&view", "PrintPreviewRequested"},
        {"&File > P&rint Setup...", "PrintSetupRequested"},
        {"&Edit > U&ndo", "UndoRequested"},
        {"&Edit > &Redo", "RedoRequested"},
        {"&Edit > Cu&t", "CutRequested"},
        {"&Edit > &Copy", "CopyRequested"},
        {"&Edit > &Paste", "PasteRequested"},
        {"&Edit > &Delete", "DeleteRequested"},
        {"&Edit > D&uplicate", "DuplicateRequested"},
        {"&View > &Overlay Tools", "OverlayToolsRequested"},
        {"&View > &Refresh Video", "RefreshRequested"},
        {"toolbar > Refresh Frame", "RefreshRequested"},
        {"&View > &Event Log", "EventLogRequested"},
        {"&View > &Properties", "PropertiesRequested"},
        {"V&ideo > Co&nnect to Video Driver", "ConnectRequested"},
        {"toolbar > Connect to Video Driver", "ConnectRequested"},
        {"V&ideo > &Preview Mode", "PreviewRequested"},
        {"toolbar > Preview Mode", "PreviewRequested"},
        {"V&ideo > &Source", "SourceDialogRequested"},
        {"V&ideo > &Format", "FormatDialogRequested"},
        {"V&ideo > &Display", "DisplayDialogRequested"},
        {"V&ideo > &Compression", "CompressionDialogRequested"},
        {"V&ideo > &Effects", "EffectsRequested"},
        {"V&ideo > E&mail Image", "EmailImageRequested"},
        {"toolbar > Email Image", "EmailImageRequested"},
        {"tray > E-&mail Image", "EmailImageRequested"},
        {"&Options > Setup &Wizard", "SetupWizardRequested"},
        {"&Options > &General Settings", "SettingsRequested", P::General},
        {"toolbar > Settings", "SettingsRequested", P::General},
        {"&Options > &FTP Settings", "SettingsRequested", P::FtpServer},
        {"&Options > &JPEG Settings", "SettingsRequested", P::JpegSettings},
        {"&Options > &Sounds", "SettingsRequested", P::Sounds},
        {"&Options > &Dial-up Settings", "SettingsRequested", P::DialUp},
        {"&Options > &E-mail Settings", "SettingsRequested", P::EmailServer},
        {"&Options > Sc&reen Shot Settings", "ScreenShotSettingsRequested"},
        {"&Options > &Chroma Keying", "ChromaKeyDialogRequested"},
        {"toolbar > Chroma-key Settings", "ChromaKeyDialogRequested"},
        {"&Options > &HTML Publisher", "HtmlPublisherRequested"},
        {"toolbar > HTML Publisher", "HtmlPublisherRequested"},
        {"&Options > &Motion Settings", "MotionDialogRequested"},
        {"toolbar > Motion Detection Settings", "MotionDialogRequested"},
        {"&Options > E&nable Motion Detection", "MotionToggleRequested"},
        {"toolbar > Enable/Disable Motion Detection", "MotionToggleRequested"},
        {"&Options > Enable FTP &Publishing", "PublishingToggleRequested"},
        {"toolbar > Enable FTP Publishing", "PublishingToggleRequested"},
        {"tray > &Enable Publishing", "PublishingToggleRequested"},
        {"&Options > &Upload One Frame", "UploadOneFrameRequested"},
        {"toolbar > Upload One Frame", "UploadOneFrameRequested"},
        {"&Help > &Contents and Index", "HelpContentsRequested"},
        {"&Help > E-Mail &Support", "SupportEmailRequested"},
        {"&Help > www.example.org", "WebSiteRequested"},
        {"&Help > Tip of the Day", "TipsRequested"},
        {"&Help > &About", "AboutRequested"},
        {"toolbar > About", "AboutRequested"},
        {"tray > &About", "AboutRequested"},
        {"&File > E&xit", "ExitRequested"},
        {"tray > E&xit", "ExitRequested"},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.path);
        QAction* action = Find(window, QString::fromLatin1(route.path));
        // An ASSERT leaves the whole test, so one path that is not found also stops the routes
        // after it; the trace names the path.
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(spies.Take(), QStringList{QString::fromLatin1(route.signal)});
        // The arguments belong to this route only because the line above expects exactly one
        // signal in this round.
        if (route.page) {
            const QList<QVariant>& arguments = spies.LastArguments();
            ASSERT_EQ(arguments.size(), 1);
            EXPECT_EQ(arguments[0].value<SettingsPage>(), *route.page);
        }
    }
    EXPECT_TRUE(window.IsExiting()) << "the exit commands set the exiting flag";

    // The tool bar's own switch needs no handler: it hides the bar, and the menus still hold
    // every command the bar had.
    QAction* toolbar = Find(window, QStringLiteral("&View > &Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    // A child widget counts as visible only while its window is shown, so the check that the bar
    // disappears would mean nothing on a hidden window.
    window.show();
    ASSERT_TRUE(toolbar->isChecked());
    toolbar->trigger();
    EXPECT_FALSE(window.ToolBar()->isVisible());
    EXPECT_FALSE(toolbar->isChecked());
    // contains() compares pointers: the menu must hold the very same QAction as the button, not
    // merely another one with the same text. That is what keeps the enabled and checked states of
    // the two in step.
    for (QAction* button : window.ToolBar()->actions()) {
        if (button->isSeparator())
            continue;
        bool inAMenu = false;
        for (QAction* menu : window.menuBar()->actions())
            inAMenu = inAMenu || menu->menu()->actions().contains(button);
        EXPECT_TRUE(inAMenu) << button->toolTip().toStdString();
    }
}

// The keys of the commonest commands, typed into the window, reach their commands; no key is
// given to two commands.
TEST(MainWindow, ShortcutKeysReachTheirCommands)
{
    MainWindow window;
    // The shortcut of a disabled action does not fire, so each command is enabled before keys are
    // sent.
    for (const CommandText& command : CommandTexts())
        window.EnableCommand(command.id, true);
    window.show();
    window.activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, and activation is granted
    // by the window system some time after the request, hence the wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SignalSpies spies(window);
    // Redo appears twice on purpose, since it has two keys and both must work.
    const struct {
        const char* keys;
        const char* signal;
    } cases[] = {
        {"Ctrl+Z", "UndoRequested"},       {"Ctrl+Shift+Z", "RedoRequested"},
        {"Ctrl+Y", "RedoRequested"},       {"Ctrl+U", "UploadOneFrameRequested"},
        {"F1", "HelpContentsRequested"},   {"Ctrl+N", "NewOverlayRequested"},
        {"Ctrl+Q", "ExitRequested"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const QKeySequence keys(QString::fromLatin1(c.keys));
        QTest::keySequence(&window, keys);
        EXPECT_EQ(spies.Take(), QStringList{QString::fromLatin1(c.signal)});
    }
    // Maps each key's portable text to the first command that claims it. emplace() refuses a
    // second claim, so the failure names both commands. Ctrl+Y and Ctrl+Shift+Z are separate
    // entries and may belong to one command.
    std::map<QString, QString> owners;
    for (const CommandText& command : CommandTexts()) {
        for (const QKeySequence& key : window.Action(command.id)->shortcuts()) {
            const QString text = key.toString(QKeySequence::PortableText);
            const auto [it, fresh] = owners.emplace(text, QString::fromLatin1(command.text));
            EXPECT_TRUE(fresh) << text.toStdString() << " is given to " << it->second.toStdString()
                               << " and " << command.text;
        }
    }
}

// The checked and enabled rules: what starts disabled (no device, owner not wired), what the
// capture state, the publishing flag and the motion switch change.
TEST(MainWindow, CommandsFollowTheStateTheyShow)
{
    MainWindow window;
    window.SetHelpAddresses(QStringLiteral("help@example.org"), QStringLiteral("www.example.org"));
    // Collecting the disabled commands into a set makes the comparison work both ways: a command
    // wrongly enabled and one wrongly disabled both fail, whatever their order.
    std::set<Command> disabled;
    for (const CommandText& command : CommandTexts())
        if (!window.Action(command.id)->isEnabled())
            disabled.insert(command.id);
    using C = Command;
    // Commands absent from this set, such as Connect and RefreshVideo, must be usable in a freshly
    // built window. A new command that starts disabled has to be added here.
    const std::set<Command> expected = {
        C::NewOverlay,     C::LoadOverlay,   C::SaveOverlay,     C::Undo,          C::Redo,
        C::Cut,            C::Copy,
        C::Paste,          C::Delete,        C::Duplicate,       C::OverlayTools,  C::Properties,
        C::Preview,        C::Source,        C::Format,          C::Display,       C::Compression,
        C::Effects,        C::EmailImage,    C::SetupWizard,     C::GeneralSettings,
        C::FtpSettings,    C::JpegSettings,  C::Sounds,          C::DialUpSettings,
        C::EmailSettings,  C::HtmlPublisher, C::TrayEmailImage,
    };
    EXPECT_EQ(disabled, expected);

    // Only the menu command is enabled, yet its tray counterpart must follow, because the two are
    // separate actions for one task.
    window.EnableCommand(C::EmailImage);
    EXPECT_TRUE(window.Action(C::TrayEmailImage)->isEnabled());

    // One state reported by the capture side: the connection, the preview mode, and which of the
    // driver's dialogs the device offers.
    struct CaptureCase {
        bool connected;
        int preview;
        bool source, format, display;
    } const cases[] = {{true, 1, true, false, false}, {true, 0, false, true, true},
                       {false, 1, true, true, true}};
    // The second case keeps Preview enabled but unchecked, as the mode is 0, and offers Format and
    // Display without Source. The third claims mode 1 and all three dialogs while disconnected, so
    // it shows that the connection overrules the rest: all of them are disabled and Preview is
    // unchecked.
    for (const CaptureCase& c : cases) {
        window.ShowCaptureState(c.connected, c.preview, c.source, c.format, c.display);
        EXPECT_EQ(window.Action(C::Connect)->isChecked(), c.connected);
        EXPECT_EQ(window.Action(C::Preview)->isEnabled(), c.connected);
        EXPECT_EQ(window.Action(C::Preview)->isChecked(), c.connected && c.preview == 1);
        EXPECT_EQ(window.Action(C::Source)->isEnabled(), c.connected && c.source);
        EXPECT_EQ(window.Action(C::Format)->isEnabled(), c.connected && c.format);
        EXPECT_EQ(window.Action(C::Display)->isEnabled(), c.connected && c.display);
        EXPECT_EQ(window.Action(C::Compression)->isEnabled(), c.connected);
        // Refreshing does not depend on a device, so it stays enabled in the disconnected case
        // too.
        EXPECT_TRUE(window.Action(C::RefreshVideo)->isEnabled());
    }

    // On comes before off, so that both changes are seen; a setter that only ever checks its
    // action would fail in the second round.
    for (bool on : {true, false}) {
        window.ShowPublishing(on);
        EXPECT_EQ(window.Action(C::Publishing)->isChecked(), on);
        EXPECT_EQ(window.Action(C::TrayPublishing)->isChecked(), on);
        window.ShowMotionEnabled(on);
        EXPECT_EQ(window.Action(C::MotionToggle)->isChecked(), on);
    }

    // The Help menu's addresses are build settings; an empty one hides its item.
    window.SetHelpAddresses(QString(), QString());
    EXPECT_FALSE(window.Action(C::SupportEmail)->isVisible());
    EXPECT_FALSE(window.Action(C::WebSite)->isVisible());
    window.SetHelpAddresses(QStringLiteral("help@example.org"), QStringLiteral("a&b.example"));
    EXPECT_TRUE(window.Action(C::SupportEmail)->isVisible());
    // A single "&" in an action's text marks an access key and is not drawn, so one that belongs
    // to the address must be doubled to be seen.
    EXPECT_EQ(window.Action(C::WebSite)->text(), QStringLiteral("a&&b.example"));
}

// The buttons in order, each with a sharp icon at 1x and 2x, and no overflow at the default
// width.
TEST(MainWindow, TheToolBarHasItsIconButtonsInOrder)
{
    MainWindow window;
    QStringList buttons;
    // A separator is recorded as an empty string, so the expected list fixes the grouping of the
    // buttons as well as their order.
    for (QAction* action : window.ToolBar()->actions())
        buttons << (action->isSeparator() ? QString() : action->iconText());
    const QStringList expected = {
        QStringLiteral("Connect to Video Driver"), QStringLiteral("Preview Mode"),
        QStringLiteral("Refresh Frame"),           QStringLiteral("Save Frame"),
        QStringLiteral("Email Image"),             QString(),
        QStringLiteral("Enable FTP Publishing"),   QStringLiteral("Upload One Frame"),
        QString(),                                 QStringLiteral("Settings"),
        QStringLiteral("HTML Publisher"),          QStringLiteral("Chroma-key Settings"),
        QStringLiteral("Enable/Disable Motion Detection"),
        QStringLiteral("Motion Detection Settings"),
        QString(),                                 QStringLiteral("About"),
    };
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(window.ToolBar()->iconSize(), QSize(32, 32));
    // A button's tip is its name, unless the name leaves the user guessing.
    EXPECT_EQ(window.Action(Command::Connect)->toolTip(), QStringLiteral("Connect to Video Driver"));
    // The comparison needs a tip that says more than the button's name, "Email Image", which would
    // not tell the user that a mail program opens.
    EXPECT_EQ(window.Action(Command::EmailImage)->toolTip(),
              QStringLiteral("Open the current picture as a new message in your mail program"));

    for (QAction* action : window.ToolBar()->actions()) {
        if (action->isSeparator())
            continue;
        SCOPED_TRACE(action->iconText().toStdString());
        EXPECT_FALSE(action->statusTip().isEmpty());
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = action->icon().pixmap(QSize(32, 32), ratio);
            // At ratio 2 the pixmap must have 64 x 64 real pixels. QIcon does not enlarge a bitmap
            // that is too small, so an icon supplied only at 32 x 32 would come back smaller than
            // asked and fail.
            EXPECT_EQ(pixmap.size(), QSize(32, 32) * ratio) << "drawn for the ratio, not scaled";
            const QImage image = pixmap.toImage();
            // Counts fully opaque pixels only; soft edges do not count. More than a sixteenth of
            // the area is required, that is over 64 of 1024 pixels at 1x and over 256 of 4096 at
            // 2x, so an empty or almost transparent icon fails.
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
            EXPECT_GT(opaque, image.width() * image.height() / 16) << ratio;
        }
    }
    window.show();
    // If the bar wanted more width than the window has, Qt would move the last buttons behind an
    // extension arrow.
    EXPECT_LE(window.ToolBar()->sizeHint().width(), window.width());
}

// A picture larger than the screen grows the window only as far as the screen's free area, its
// frame included, also when the window system frames the window after it grew (as at start-up,
// where the device connects before the window is on screen).
TEST(MainWindow, GrowingToAPictureKeepsTheWindowOnTheScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown, then grown" : "grown, then shown");
        MainWindow window;
        window.setCentralWidget(new QWidget);
        // Starting away from the corner means that a window as large as the free area would stick
        // out unless it is also moved or made smaller.
        window.move(free.topLeft() + QPoint(40, 30));
        if (shownFirst) {
            window.show();
            ASSERT_TRUE(test::ProcessEventsUntil([&] { return window.windowHandle()->isExposed(); },
                                                 2000));
        }
        // Taken before growing, for the final checks that the window did grow and was not simply
        // left small enough to fit.
        const QSize before = window.size();
        // expandedTo() takes the larger value in each direction, so the picture exceeds the free
        // area on any screen. A free area of 1920 x 1040 gives 2020 x 1140, while one of 800 x 600
        // gives 1280 x 720.
        window.GrowCentralTo(QSize(1280, 720).expandedTo(free.size() + QSize(100, 100)));
        window.show();
        ASSERT_TRUE(test::ProcessEventsUntil(
            [&] {
                // The frame geometry differs from the plain geometry only once the window system
                // has added its frame. Without this half, the check could pass on the unframed
                // window, before the frame pushes it over the edge. It therefore needs a window
                // system that draws frames.
                return window.frameGeometry() != window.geometry() &&
                       free.contains(window.frameGeometry());
            },
            2000))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        EXPECT_GT(window.width(), before.width());
        EXPECT_GT(window.height(), before.height());
    }
}

// ---- Access keys ----

// The texts of a menu's items, separators left out.
QStringList ItemTexts(const QList<QAction*>& items)
{
    QStringList texts;
    for (QAction* item : items)
        if (!item->isSeparator())
            texts << item->text();
    return texts;
}

// "<menu>: <key> <item>, <item>" for each access key that more than one item of the menu has.
QStringList SharedAccessKeys(const QString& menu, const QStringList& items)
{
    // Grouped by the key alone. QKeySequence::mnemonic() gives Alt plus the marked letter, so
    // "&File" yields Alt+F and is stored under F, and upper and lower case fall together.
    std::map<int, QStringList> byKey;
    for (const QString& item : items) {
        const QKeySequence key = QKeySequence::mnemonic(item);
        // An item with no marked letter yields an empty sequence and cannot clash, so it is
        // skipped; reading its first key would give nothing useful.
        if (!key.isEmpty())
            byKey[key[0].key()] << item;
    }
    QStringList shared;
    // For a menu "Edit" with "&Copy" and "&Clear" this adds "Edit: C &Copy, &Clear"; a key with a
    // single item adds nothing.
    for (const auto& [key, texts] : byKey)
        if (texts.size() > 1)
            shared << menu + QStringLiteral(": ") + QKeySequence(key).toString() +
                          QStringLiteral(" ") + texts.join(QStringLiteral(", "));
    return shared;
}

// The menu and every submenu under it.
void CheckMenuTree(const QString& name, QMenu& menu, QStringList& shared, int& menus)
{
    // Counts this menu too. Both the count and the list of clashes run on through the recursion
    // and across separate calls, so a caller can gather several menus in one pair of variables.
    ++menus;
    shared << SharedAccessKeys(name, ItemTexts(menu.actions()));
    for (QAction* item : menu.actions())
        if (item->menu())
            CheckMenuTree(name + QStringLiteral(" > ") + item->text(), *item->menu(), shared,
                          menus);
}

// The item texts of the context menu that a right click on `target` at `at` opens.
QStringList ContextMenuTexts(QWidget& target, QPoint at)
{
    QStringList texts;
    // Queued before the click, because the click does not return until the menu has closed: the
    // timer fires inside the menu's own event loop, while the menu is open. The list is filled by
    // reference and is complete when the click returns.
    QTimer::singleShot(0, &target, [&texts] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(top);
            if (menu && menu->isVisible()) {
                texts << ItemTexts(menu->actions());
                // Closing the menu ends its event loop; without this the click, and with it the
                // test, would hang.
                menu->close();
            }
        }
    });
    QTest::mousePress(&target, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(&target, Qt::RightButton, Qt::NoModifier, at);
    return texts;
}

// Each access key opens one menu, and chooses one item of its menu: the menu bar, every menu and
// submenu, the tray's menu, the bars' menu and the picture's context menu, as the program
// builds them.
TEST(MainWindow, NoTwoItemsOfAMenuShareAnAccessKey)
{
    // These objects are declared before the window and so outlive it, as the commands attached to
    // it work on the tree, the overlays and the capture.
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    OverlaySet overlays;
    test::TempDir folder;
    CaptureController capture(tree, log, test::TestPatternOnly());
    MainWindow window;
    window.SetHelpAddresses(QStringLiteral("help@example.org"), QStringLiteral("www.example.org"));
    FrameFlow flow(tree, capture, overlays, &log);
    CaptureCommands captureCommands(window, capture);
    // Must come before the commands below: they take the pipeline by reference, and the view is
    // checked and handed over only after this step.
    captureCommands.AttachPipeline(tree, flow);
    auto* overlayCommands = new OverlayCommands(window, tree, overlays, *captureCommands.Pipeline(),
                                                folder.Path(), folder.Path());
    ASSERT_NE(captureCommands.View(), nullptr);
    overlayCommands->AttachView(*captureCommands.View());
    new EffectsCommands(window, tree, capture, *captureCommands.Pipeline(), overlays);
    window.show();

    QStringList shared =
        SharedAccessKeys(QStringLiteral("menu bar"), ItemTexts(window.menuBar()->actions()));
    int menus = 0;
    for (QAction* menu : window.menuBar()->actions()) {
        ASSERT_NE(menu->menu(), nullptr);
        CheckMenuTree(menu->text(), *menu->menu(), shared, menus);
    }
    // Taken before the tray and bars menus are added to the count. Six is the number of titles in
    // the menu bar, so none of them has a submenu; adding a menu or submenu changes this number.
    EXPECT_EQ(menus, 6);
    CheckMenuTree(QStringLiteral("tray"), *window.TrayMenu(), shared, menus);
    // createPopupMenu() builds a new menu and hands it to the caller, so the test has to delete
    // it.
    std::unique_ptr<QMenu> bars(window.createPopupMenu());
    ASSERT_NE(bars, nullptr);
    CheckMenuTree(QStringLiteral("bars"), *bars, shared, menus);

    // The context menu of an element on the picture.
    OverlayElement* element = overlays.Add();
    element->Type = static_cast<std::uint32_t>(ElementType::Rectangle);
    // The point (40, 30) clicked below lies within these bounds, so the click meets the element
    // and not the bare picture.
    element->rect = Rect{10, 10, 90, 60};
    VideoWindow* video = captureCommands.View()->Window();
    ASSERT_NE(video, nullptr);
    const QStringList context = ContextMenuTexts(*video, QPoint(40, 30));
    // Guards the check that follows: an empty list, from a menu that never opened, would have no
    // clashes and pass.
    EXPECT_EQ(context.size(), 6);
    shared << SharedAccessKeys(QStringLiteral("picture"), context);

    // Compared as one text, so that a failure prints each clash on a line of its own.
    EXPECT_EQ(shared.join(QLatin1Char('\n')).toStdString(), "");
}

// ---- Minimize, tray and close ----

// A main window with its lifecycle over the Test Pattern, a tray that exists or not, and a
// scripted "Close Application" dialog.
class WindowRig {
public:
    WindowRig() : log_(store_), capture_(tree_, log_, test::TestPatternOnly())
    {
        WindowLifecycle::Hooks hooks;
        // The hook reads the member each time it is called, so a test may change `tray` after the
        // rig is built and the lifecycle sees the new value.
        hooks.trayAvailable = [this] { return tray; };
        // Replaces the dialog: it records that the question was asked, and with which tray choice,
        // then returns the prepared answer without showing anything.
        hooks.askClose = [this](QWidget*, bool trayAvailable) {
            asked.push_back(trayAvailable);
            return answer;
        };
        lifecycle_ = std::make_unique<WindowLifecycle>(window, tree_, store_, capture_, hooks);
        // The window only announces an exit; this connection turns the announcement into a close,
        // which then runs through the lifecycle's rules.
        QObject::connect(&window, &MainWindow::ExitRequested, &window, &QWidget::close);
        // The close test takes a non-empty value here as proof that the close saved the bar
        // layout, so one left by an earlier rig would make it pass or fail wrongly.
        store_.SetBytes(kToolbarPositionsSection, "State", QByteArray());  // none from before
        window.show();
    }

    Settings settings() { return Settings(tree_); }
    std::optional<std::uint32_t> Stored(SettingId id)
    {
        // Tells a missing setting from a stored 0, which the close cases need: both lead to the
        // question, but they must be left as they were.
        return settings().Has(id) ? std::optional(settings().Number(id)) : std::nullopt;
    }

    bool tray = true;
    CloseAnswer answer;
    std::vector<bool> asked;  // the dialog's tray choice each time it was shown

    // The order of declaration matters. The log is built on the store and the capture on the tree
    // and the log; the lifecycle comes last, so it is destroyed before the window and everything
    // else it refers to.
    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    CaptureController capture_;
    MainWindow window;
    std::unique_ptr<WindowLifecycle> lifecycle_;
};

// An empty `onCloseAction` leaves the setting out of the tree altogether, and an empty `stored`
// expects it to be missing still afterwards.
struct CloseCase {
    const char* name;
    std::optional<std::uint32_t> onCloseAction;
    CloseAnswer answer;
    bool asks;
    bool closes;
    std::optional<std::uint32_t> stored;  // "OnCloseAction" afterwards
};

TEST(WindowLifecycle, CloseDoesWhatOnCloseActionAndTheDialogSay)
{
    using enum CloseChoice;
    // 0 or a missing value asks, 1 minimizes, and any other value exits. The answer's second field
    // is "Don't ask again", which turns 0 into 1 or 2 to match the choice. Cancelling stores
    // nothing even with that field set, so the first case stays at 0.
    const CloseCase cases[] = {
        {"ask, cancel", 0, {Cancel, true}, true, false, 0},
        {"ask when missing, minimize", std::nullopt, {MinimizeToTray, false}, true, false, {}},
        {"ask, minimize for good", 0, {MinimizeToTray, true}, true, false, 1},
        {"ask, exit", 0, {Exit, false}, true, true, 0},
        {"ask, exit for good", 0, {Exit, true}, true, true, 2},
        {"minimize", 1, {}, false, false, 1},
        {"exit", 2, {}, false, true, 2},
        {"any other value exits", 9, {}, false, true, 9},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        if (c.onCloseAction)
            rig.settings().SetNumber(SettingId::OnCloseAction, *c.onCloseAction);
        rig.answer = c.answer;
        ASSERT_TRUE(rig.capture_.Connect(0));
        // Written after connecting, so nothing the connection stores can replace it. If the marker
        // is gone after the close, the close wrote the device's format anew.
        rig.settings().SetBinary(SettingId::VideoFormat, "stale");

        // QWidget::close() returns false when the window refused the close event, which covers
        // both a cancelled close and one turned into minimizing.
        EXPECT_EQ(rig.window.close(), c.closes);
        EXPECT_EQ(rig.asked.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(rig.Stored(SettingId::OnCloseAction), c.stored);
        // A window that stays open was either minimized or left alone, and only a cancelled
        // question leaves it alone. The "minimize" case asks nothing, so it counts as minimized.
        const bool minimized = !c.closes && !(c.asks && c.answer.choice == Cancel);
        EXPECT_EQ(rig.window.isMinimized(), minimized);
        // A close that goes ahead keeps the video format, the bar layout and the placement.
        EXPECT_EQ(rig.settings().Binary(SettingId::VideoFormat) != "stale", c.closes);
        EXPECT_EQ(!rig.store_.GetBytes(kToolbarPositionsSection, "State").isEmpty(), c.closes);
        EXPECT_EQ(LoadPlacement(rig.tree_, kPositionsGroup, kMainWindowPlacement, 100000, 100000)
                      .has_value(),
                  c.closes);
    }
}

// The exit commands skip the question whatever "OnCloseAction" says, and "Exit Application"
// with "Don't ask again" is in the saved profile: the next close exits without asking.
TEST(WindowLifecycle, ExitCommandsNeverAskAndDontAskAgainIsSaved)
{
    for (Command exit : {Command::Exit, Command::TrayExit}) {
        WindowRig rig;
        // With 1 an ordinary close would minimize, so this shows that the exit commands go ahead
        // of the setting.
        rig.settings().SetNumber(SettingId::OnCloseAction, 1);
        rig.window.Action(exit)->trigger();
        EXPECT_FALSE(rig.window.isVisible());
        EXPECT_TRUE(rig.asked.empty());
    }

    test::TempDir folder;
    // A separate, empty tree, so what is read later can only have come from the file.
    ConfigTree saved;
    {
        WindowRig rig;
        rig.answer = {CloseChoice::Exit, true};
        ASSERT_TRUE(rig.window.close());
        // The tree that saves and the tree that loads are given the same key, each before it
        // touches the file.
        rig.tree_.SetFileKey(build::kProfileKey);
        rig.settings().SetNumber(SettingId::RunTimes, 1);
        ASSERT_TRUE(ProfileFiles(folder.Path()).Save(rig.tree_));
    }
    saved.SetFileKey(build::kProfileKey);
    // Checks where the settings came from, so that a fallback to some other source cannot pass as
    // a successful load.
    ASSERT_EQ(ProfileFiles(folder.Path()).Load(saved), ProfileFiles::Source::Profile);
    EXPECT_EQ(Settings(saved).Number(SettingId::OnCloseAction), 2u);

    // Stands for the program's next start: a new rig that receives only the saved close setting.
    WindowRig next;
    Settings(next.tree_).SetNumber(SettingId::OnCloseAction,
                                   Settings(saved).Number(SettingId::OnCloseAction));
    EXPECT_TRUE(next.window.close());
    EXPECT_TRUE(next.asked.empty());
}

// Minimized, the window hides in the tray, unless there is no tray or the user said not to:
// it then stays on the task bar. Without a tray the close dialog cannot minimize to it.
TEST(WindowLifecycle, MinimizeHidesOnlyWhereTheTrayCanBringItBack)
{
    struct Case {
        const char* name;
        bool tray;
        std::uint32_t noMinimizeToTray;
        bool hidden;
    } const cases[] = {
        {"tray", true, 0, true},
        {"tray, not wanted", true, 1, false},
        {"no tray", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.tray = c.tray;
        rig.settings().SetNumber(SettingId::NoMinimizeToTray, c.noMinimizeToTray);
        rig.window.showMinimized();
        // Hiding may happen only after the minimize has been handled by the event loop, so events
        // are given time to run before the window is examined.
        test::ProcessEventsFor(50);
        EXPECT_TRUE(rig.window.isMinimized());
        // A minimized window on the task bar still counts as visible in Qt; only one hidden in the
        // tray does not. That is why both states are checked.
        EXPECT_EQ(rig.window.isVisible(), !c.hidden);

        rig.window.ShowFromTray();  // a click on the tray icon
        EXPECT_TRUE(rig.window.isVisible());
        EXPECT_FALSE(rig.window.isMinimized());

        rig.answer = {CloseChoice::Cancel, false};
        rig.window.close();
        // The close setting was never stored in this rig, so the close asks exactly once, and the
        // question is told whether there is a tray.
        EXPECT_EQ(rig.asked, std::vector<bool>{c.tray});
    }

    CloseDialog noTray(false);
    auto* minimize = noTray.findChild<QRadioButton*>(QStringLiteral("minimizeToTray"));
    auto* exit = noTray.findChild<QRadioButton*>(QStringLiteral("exitApplication"));
    ASSERT_TRUE(minimize && exit);
    EXPECT_FALSE(minimize->isEnabled());
    EXPECT_TRUE(exit->isChecked());
    // Accepting without touching a button must give the preselected choice, which is exit here
    // because minimizing is disabled.
    noTray.accept();
    EXPECT_EQ(noTray.Answer().choice, CloseChoice::Exit);

    CloseDialog withTray(true);
    EXPECT_TRUE(withTray.findChild<QRadioButton*>(QStringLiteral("minimizeToTray"))->isChecked());
    // The preselected button alone is no answer: until the dialog is accepted the result is
    // Cancel, so closing it by other means leaves the program running.
    EXPECT_EQ(withTray.Answer().choice, CloseChoice::Cancel) << "not accepted";
}

// Nobody looks at a minimized picture: grabbing stops unless motion detection needs the frames,
// and comes back with the window.
TEST(WindowLifecycle, MinimizedWithoutMotionDetectionStopsGrabbing)
{
    for (std::uint32_t motion : {0u, 1u}) {
        SCOPED_TRACE(motion);
        WindowRig rig;
        rig.settings().SetNumber(SettingId::MotionEnabled, motion);
        ASSERT_TRUE(rig.capture_.Connect(0));
        rig.capture_.SetPreviewMode(1);
        // The checks below need frames flowing first; otherwise "stopped" would be true from the
        // start.
        ASSERT_TRUE(rig.capture_.IsGrabbing());

        rig.window.showMinimized();
        // No events are run in between, so grabbing has to stop within the minimize itself and not
        // at some later turn of the event loop.
        EXPECT_EQ(rig.capture_.IsGrabbing(), motion == 1);
        // Stopping is kept apart from the mode the user chose, which is what allows the picture to
        // return in the same mode.
        EXPECT_EQ(rig.capture_.PreviewMode(), 1) << "the mode in force is kept";

        rig.window.ShowFromTray();
        EXPECT_TRUE(rig.capture_.IsGrabbing());
        EXPECT_FALSE(rig.lifecycle_->PreviewSuspended());
    }
}

// A window manager minimizes a modal dialog together with its window, and restores them
// together. Under the dialog the tray icon takes no clicks, so the window must not hide there:
// it comes back with the dialog, and so does the picture.
TEST(WindowLifecycle, MinimizedUnderAModalDialogComesBackWithIt)
{
    WindowRig rig;
    ASSERT_TRUE(rig.capture_.Connect(0));
    rig.capture_.SetPreviewMode(1);
    QDialog dialog(&rig.window);
    bool visibleWhileMinimized = false;
    bool grabbingAfterRestore = false;
    // exec() blocks, so the steps are queued beforehand and run inside the dialog's event loop,
    // while it is open and modal.
    QTimer::singleShot(0, &dialog, [&] {
        rig.window.showMinimized();  // the window manager minimizing the dialog's group
        test::ProcessEventsFor(50);
        visibleWhileMinimized = rig.window.isVisible();
        rig.window.showNormal();  // and restoring it
        // Read before the dialog is dismissed, so it shows that restoring the window brings the
        // picture back, not the closing of the dialog.
        grabbingAfterRestore = rig.capture_.IsGrabbing();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(visibleWhileMinimized) << "hidden in a tray that cannot be clicked";
    EXPECT_TRUE(grabbingAfterRestore);

    // The block on hiding must last no longer than the dialog: the same window, minimized again,
    // goes to the tray.
    rig.window.showMinimized();  // with no dialog open it hides in the tray as before
    test::ProcessEventsFor(50);
    EXPECT_FALSE(rig.window.isVisible());
}

// ---- Help ----

TEST(HelpCommands, OpenTheHelpPagesTheSupportAddressAndTheWebSite)
{
    test::TempDir data;
    MainWindow window;
    std::vector<QUrl> opened;
    QStringList told;
    // The last two arguments replace opening an address and telling the user something, so the
    // test records both and starts no browser or mail program.
    HelpCommands help(
        window, QString::fromStdString(data.Path()), QStringLiteral("help@example.org"),
        QStringLiteral("www.example.org"),
        [&opened](const QUrl& address) {
            opened.push_back(address);
            return true;
        },
        [&told](const QString& text) { told << text; });

    window.Action(Command::HelpContents)->trigger();
    EXPECT_TRUE(opened.empty()) << "no help pages here";
    EXPECT_EQ(told.size(), 1);

    // Created after the commands object, so the pages must be looked for when the command is used,
    // not once at construction.
    std::filesystem::create_directories(data.File("Help"));
    test::WriteFile(data.File("Help/Index.htm"), "<html></html>");
    window.Action(Command::HelpContents)->trigger();
    window.Action(Command::SupportEmail)->trigger();
    window.Action(Command::WebSite)->trigger();
    const std::vector<QUrl> expected = {
        QUrl::fromLocalFile(QString::fromStdString(data.File("Help/Index.htm"))),
        QUrl(QStringLiteral("mailto:help@example.org")),
        QUrl(QStringLiteral("http://www.example.org")),
    };
    EXPECT_EQ(opened, expected);
    // This test never sets the help addresses on the window itself, so the item's text shows that
    // the commands object passed them on.
    EXPECT_EQ(window.Action(Command::WebSite)->text(), QStringLiteral("www.example.org"));
}

}  // namespace
}  // namespace stillwave
