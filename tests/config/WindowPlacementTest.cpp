/*
 * Exercises saving and restoring a window's rectangle and state through a ConfigTree, plus the
 * plain geometry helpers KeptInside and BesidePosition. The window tests put a placement in the
 * tree, give a QWidget some other rectangle, restore into it and read back what the window really
 * took. Showing, maximizing and framing are settled by the window system, so these tests run the
 * event loop until the expected result appears instead of reading it straight away. They need a
 * running QGuiApplication with a primary screen; the helper tests work on literal rectangles
 * alone.
 */
#include "config/ui/WindowPlacement.h"
#include "config/ui/EditorControls.h"
#include "config/ui/ScreenFit.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

#include "config/ConfigTree.h"
#include "config/Placement.h"
#include "config/Settings.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

// QRect takes a width and height, while WindowRect holds the right and bottom edges: 10 + 320 =
// 330 and 20 + 240 = 260.
const QRect kStored(10, 20, 320, 240);  // stored as 10, 20, 330, 260
// Differs from kStored in all four values, so a test can tell a restored position from a restored
// size.
const QRect kDefault(100, 120, 200, 150);

// Runs the event loop until done() holds or two seconds have passed.
bool WaitFor(const std::function<bool()>& done)
{
    return test::ProcessEventsUntil(done, 2000);
}

// Waits for exposure because show() returns before the window system has put the window up. The
// handle is tested first, as a widget has none until its native window exists.
bool ShowAndWait(QWidget& window)
{
    window.show();
    return WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

// The whole screen, panels included, unlike the available area used further down.
QSize ScreenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// A failed ASSERT leaves only this helper: the test is marked as failed, but its caller runs on.
void Store(ConfigTree& tree, const WindowRect& rect, bool minimized, bool maximized)
{
    ASSERT_TRUE(
        StorePlacement(tree, kPositionsGroup, kMainWindowPlacement, rect, minimized, maximized));
}

bool Restore(QWidget& window, const ConfigTree& tree, bool size = true, bool position = true)
{
    return RestorePlacement(&window, tree, kPositionsGroup, kMainWindowPlacement, size, position);
}

TEST(WindowPlacement, RestoresSizeAndPositionAsAsked)
{
    // On a smaller screen the stored rectangle would be refused, and the cases below would fail
    // for an unrelated reason.
    ASSERT_GE(ScreenSize().width(), 330);
    ASSERT_GE(ScreenSize().height(), 260);
    ConfigTree tree;
    Store(tree, {10, 20, 330, 260}, false, false);
    struct Case {
        bool size;
        bool position;
        bool restored;
        QRect expected;
    };
    // Each half is restored on its own: size alone gives 100, 120 with 320 x 240. Asking for
    // neither counts as nothing restored, hence false.
    const Case cases[] = {
        {true, true, true, kStored},
        {true, false, true, QRect(kDefault.topLeft(), kStored.size())},
        {false, true, true, QRect(kStored.topLeft(), kDefault.size())},
        {false, false, false, kDefault},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setGeometry(kDefault);
        EXPECT_EQ(Restore(window, tree, c.size, c.position), c.restored);
        // Restoring into a hidden window must not show it; that stays with the caller.
        EXPECT_FALSE(window.isVisible());
        ASSERT_TRUE(ShowAndWait(window));
        EXPECT_EQ(window.geometry(), c.expected) << c.size << c.position;
        // Whether the window is active depends on focus, so that flag is masked out.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    }
}

TEST(WindowPlacement, MissingOrRefusedRectangleLeavesTheWindowAlone)
{
    const QSize screen = ScreenSize();
    struct Case {
        const char* name;
        bool stored;
        WindowRect rect;
    };
    // 59 - 10 gives the width of 49. The edge cases go one pixel too far: a right edge equal to
    // the screen width is still accepted, as the full-screen rectangle in a later test shows.
    const Case cases[] = {
        {"missing", false, {}},
        {"width 49", true, {10, 20, 59, 260}},
        {"past the right edge", true, {10, 20, screen.width() + 1, 260}},
        {"past the bottom edge", true, {10, 20, 330, screen.height() + 1}},
        {"left of the screen", true, {-5, 20, 330, 260}},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        // Leaves the "missing" case with a maximized flag but no rectangle, which proves that the
        // flag alone does not maximize the window.
        tree.SetNumber(kPositionsGroup, MaximizedKey(kMainWindowPlacement), 1);
        if (c.stored)
            Store(tree, c.rect, false, true);
        QWidget window;
        window.setGeometry(kDefault);
        EXPECT_FALSE(Restore(window, tree)) << c.name;
        ASSERT_TRUE(ShowAndWait(window));
        EXPECT_EQ(window.geometry(), kDefault) << c.name;
        EXPECT_FALSE(window.isMaximized()) << c.name;
    }
}

TEST(WindowPlacement, MaximizedWindowKeepsItsNormalRectangle)
{
    ConfigTree tree;
    {
        QWidget window;
        window.setGeometry(kStored);
        ASSERT_TRUE(ShowAndWait(window));
        window.showMaximized();
        // Saving before the maximized geometry has arrived would prove nothing, since the window
        // would still have its normal rectangle.
        ASSERT_TRUE(WaitFor([&] { return window.geometry() != kStored; }));
        ASSERT_TRUE(SavePlacement(&window, tree, kPositionsGroup, kMainWindowPlacement));
        EXPECT_TRUE(window.isMaximized());  // saving does not disturb the window
    }
    const auto stored = LoadPlacement(tree, kPositionsGroup, kMainWindowPlacement,
                                      ScreenSize().width(), ScreenSize().height());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->rect, (WindowRect{10, 20, 330, 260}));
    EXPECT_TRUE(stored->maximized);
    EXPECT_FALSE(stored->minimized);

    QWidget window;
    window.setGeometry(kDefault);
    ASSERT_TRUE(Restore(window, tree));
    ASSERT_TRUE(ShowAndWait(window));
    EXPECT_TRUE(window.isMaximized());
    // Leaving the maximized state reveals the normal rectangle underneath. It would be kDefault if
    // the restore had set only the state.
    window.showNormal();
    ASSERT_TRUE(WaitFor([&] { return window.geometry() == kStored; }));
    EXPECT_FALSE(window.isMaximized());
}

TEST(WindowPlacement, VisibleWindowTakesTheStoredStateAtOnce)
{
    struct Case {
        const char* name;
        Qt::WindowState before;
        bool minimized;
        bool maximized;
        Qt::WindowState after;
    };
    const Case cases[] = {
        {"maximized to normal", Qt::WindowMaximized, false, false, Qt::WindowNoState},
        {"maximized again", Qt::WindowMaximized, false, true, Qt::WindowMaximized},
        {"normal to maximized", Qt::WindowNoState, false, true, Qt::WindowMaximized},
        {"normal to minimized", Qt::WindowNoState, true, false, Qt::WindowMinimized},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        Store(tree, {10, 20, 330, 260}, c.minimized, c.maximized);
        QWidget window;
        window.setGeometry(kDefault);
        window.setWindowState(c.before);
        ASSERT_TRUE(ShowAndWait(window));
        ASSERT_TRUE(Restore(window, tree)) << c.name;
        // Read with no event loop run in between, so the restore itself must have changed the
        // state.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.after) << c.name;
        window.showNormal();
        // Even when the state stays maximized, the normal rectangle must have been replaced by the
        // stored one.
        EXPECT_TRUE(WaitFor([&] { return window.geometry() == kStored; })) << c.name;
    }
}

TEST(ScreenFit, KeptInsideMovesThenShrinks)
{
    // For the second case, 600 + 300 passes 800 by 100 and 500 + 200 passes 600 by 100, so the
    // rectangle moves to 500, 400 and keeps its size. Only the last case, larger than the area
    // both ways, is shrunk.
    const QRect area(0, 0, 800, 600);
    const struct {
        QRect outer;
        QRect kept;
    } cases[] = {
        {{10, 20, 300, 200}, {10, 20, 300, 200}},     // inside already
        {{600, 500, 300, 200}, {500, 400, 300, 200}},  // past the right and bottom edges
        {{-30, -5, 300, 200}, {0, 0, 300, 200}},       // past the left and top edges
        {{100, 50, 1280, 760}, {0, 0, 800, 600}},      // larger than the area
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptInside(c.outer, area), c.kept) << c.outer.x() << "," << c.outer.y();
    // The limits come from the area's own origin: x = 900 lies inside an area that spans 800 to
    // 1824 and must not be pulled towards zero.
    EXPECT_EQ(KeptInside({900, 100, 300, 200}, QRect(800, 0, 1024, 768)),
              QRect(900, 100, 300, 200))
        << "a second screen's area";
}

// A rectangle the stored-placement rule accepts (it lies on the primary screen) may still put the
// frame past the screen's edges, the title bar above its top: the window is kept inside the
// screen's available area, frame included, once the window system has framed it.
TEST(WindowPlacement, RestoredWindowStaysOnTheScreenFrameIncluded)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = ScreenSize();
    ConfigTree tree;
    Store(tree, {0, 0, size.width(), size.height()}, false, false);
    QWidget window;
    window.setGeometry(kDefault);
    ASSERT_TRUE(Restore(window, tree));
    ASSERT_TRUE(ShowAndWait(window));
    ASSERT_TRUE(WaitFor([&] { return screen.contains(window.frameGeometry()); }))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    // Without a frame the two rectangles would be equal, and the containment check above would say
    // nothing about borders or title bar.
    EXPECT_NE(window.frameGeometry(), window.geometry()) << "the frame was known and counted";
    EXPECT_GE(window.width(), size.width() - 20) << "as large as the screen allows";

    // Once framed, moves the user makes are the user's.
    window.move(-40, 10);
    // Gives a late correction time to run; checking at once could miss it.
    test::ProcessEventsFor(20);
    EXPECT_LT(window.frameGeometry().left(), 0) << "not pulled back";
}

TEST(WindowPlacement, MissingWindowOrNameFails)
{
    ConfigTree tree;
    // With a good placement stored, the failed restores below can only come from the null window
    // or the empty group name.
    Store(tree, {10, 20, 330, 260}, false, false);
    QWidget window;
    EXPECT_FALSE(SavePlacement(nullptr, tree, kPositionsGroup, kMainWindowPlacement));
    EXPECT_FALSE(SavePlacement(&window, tree, kPositionsGroup, ""));
    EXPECT_FALSE(RestorePlacement(nullptr, tree, kPositionsGroup, kMainWindowPlacement, true, true));
    EXPECT_FALSE(RestorePlacement(&window, tree, "", kMainWindowPlacement, true, true));
}

// Editors open beside the window they belong to while the screen has room, so the picture they
// edit stays in sight.
TEST(BesidePosition, RightThenLeftThenBelowThenAboveInsideTheScreen)
{
    // A side is taken only if the whole frame fits there. For "left", 1500 + 400 passes 1600, so x
    // becomes 900 - 400 = 500. For "held on the screen", 700 + 300 passes 900, so y moves up to
    // 600 while the right side is kept. For "above", neither side has 400 free and the anchor ends
    // at 900, so y becomes 500 - 300 = 200.
    const QRect screen(0, 0, 1600, 900);
    const struct {
        const char* name;
        QRect anchor;
        QSize frame;
        std::optional<QPoint> want;
    } cases[] = {
        {"right", QRect(100, 100, 700, 500), QSize(400, 300), QPoint(800, 100)},
        {"right, held on the screen", QRect(100, 700, 700, 150), QSize(400, 300),
         QPoint(800, 600)},
        {"left", QRect(900, 50, 600, 500), QSize(400, 300), QPoint(500, 50)},
        {"below", QRect(300, 0, 1000, 500), QSize(400, 300), QPoint(300, 500)},
        {"above", QRect(300, 500, 1000, 400), QSize(400, 300), QPoint(300, 200)},
        {"no room", QRect(0, 0, 1600, 900), QSize(400, 300), std::nullopt},
        {"larger than the screen", QRect(0, 0, 10, 10), QSize(1700, 300), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BesidePosition(c.anchor, c.frame, screen), c.want) << c.name;
}

}  // namespace
}  // namespace stillwave
