/*
 * Checks how a window's rectangle and its two state flags are stored in a ConfigTree and when they
 * are given back. StorePlacement writes three entries whose names are built from the window's
 * name, and LoadPlacement returns a value only if the rectangle is well formed and fits the given
 * screen. Rectangles are therefore judged on loading, when the screen may differ from the one they
 * were saved on.
 */
#include "config/Placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "config/ConfigTree.h"
#include "config/Settings.h"

namespace stillwave {
namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

TEST(Placement, StoredInTheProfileFormatAndReadBack)
{
    ConfigTree tree;
    // The last two arguments are minimized and then maximized, the reverse of the order in which
    // the entries are written.
    ASSERT_TRUE(StorePlacement(tree, kPositionsGroup, kMainWindowPlacement, {10, 20, 330, 260},
                               false, true));
    const std::string text = tree.Serialize();
    EXPECT_NE(text.find("\r\n1:MainWindow%20(Maximized)=#1\r\n"
                        "1:MainWindow%20(Minimized)=#0\r\n"
                        "3:MainWindow%20(Window%20Position)=>"
                        "%0A%00%00%00%14%00%00%00J%01%00%00%04%01%00%00\r\n"),
              std::string::npos)
        << text;

    ConfigTree reread;
    ASSERT_TRUE(reread.Parse(text));
    // The group is given in small letters on purpose, since group names match without regard to
    // case.
    const auto placement =
        LoadPlacement(reread, "positions", kMainWindowPlacement, kScreenWidth, kScreenHeight);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(placement->rect, (WindowRect{10, 20, 330, 260}));
    EXPECT_TRUE(placement->maximized);
    EXPECT_FALSE(placement->minimized);
}

TEST(Placement, RectanglesOffTheScreenOrTooSmallAreRefused)
{
    struct Case {
        WindowRect rect;
        bool restorable;
    };
    // The limits themselves are allowed: a right edge of 1024 passes and 1025 does not, and a
    // width of 60 - 10 = 50 passes while 49 fails. In the row with INT_MIN and INT_MAX the width
    // does not fit an int.
    const Case cases[] = {
        {{10, 20, 330, 260}, true},
        {{10, 20, 59, 260}, false},  // width 49
        {{10, 20, 60, 260}, true},   // width 50
        {{10, 20, 330, 69}, false},  // height 49
        {{0, 0, kScreenWidth, kScreenHeight}, true},
        {{10, 20, kScreenWidth + 1, 260}, false},  // saved on a wider screen
        {{10, 20, 330, kScreenHeight + 1}, false},
        {{kScreenWidth + 1, 20, kScreenWidth + 100, 260}, false},
        {{-1, 20, 330, 260}, false},
        {{10, -1, 330, 260}, false},
        {{-400, 20, -10, 260}, false},
        {{10, -300, 330, -1}, false},
        {{INT_MIN, 20, INT_MAX, 260}, false},
        {{330, 20, 10, 260}, false},  // right of left
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        // Storing succeeds for every row, including those that loading refuses.
        ASSERT_TRUE(StorePlacement(tree, kPositionsGroup, kMotionPlacement, c.rect, false, false));
        const auto placement =
            LoadPlacement(tree, kPositionsGroup, kMotionPlacement, kScreenWidth, kScreenHeight);
        EXPECT_EQ(placement.has_value(), c.restorable)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(Placement, MissingOrMalformedEntriesGiveNothing)
{
    const std::string rect = "=>%0A%00%00%00%14%00%00%00J%01%00%00%04%01%00%00\r\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The block must be exactly four words of 4 bytes, so 15 and 17 are both refused. The last row
    // has the right 16 bytes but the kind of a string.
    const Case cases[] = {
        {"no rectangle", "[Positions]\r\n1:FxEditor%20(Maximized)=#1\r\n"},
        {"other window", "[Positions]\r\n3:DlgMotion%20(Window%20Position)" + rect},
        {"other group", "[Settings]\r\n3:FxEditor%20(Window%20Position)" + rect},
        {"15 bytes", "[Positions]\r\n3:FxEditor%20(Window%20Position)=>"
                     "%0A%00%00%00%14%00%00%00J%01%00%00%04%01%00\r\n"},
        {"17 bytes", "[Positions]\r\n3:FxEditor%20(Window%20Position)=>"
                     "%0A%00%00%00%14%00%00%00J%01%00%00%04%01%00%00%00\r\n"},
        {"a text", "[Positions]\r\n2:FxEditor%20(Window%20Position)" + rect},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        ASSERT_TRUE(tree.Parse(c.text));
        EXPECT_FALSE(LoadPlacement(tree, kPositionsGroup, kEffectsEditorPlacement, kScreenWidth,
                                   kScreenHeight))
            << c.name;
    }

    ConfigTree tree;
    EXPECT_FALSE(StorePlacement(tree, kPositionsGroup, "", {10, 20, 330, 260}, false, false));
    EXPECT_FALSE(StorePlacement(tree, "", kMainWindowPlacement, {10, 20, 330, 260}, false, false));
    // A refused store leaves no empty group behind.
    EXPECT_TRUE(tree.GroupNames().empty());
}

TEST(Placement, FlagsComeFromTheGroupThatHoldsTheRectangle)
{
    ConfigTree tree;
    ASSERT_TRUE(StorePlacement(tree, "Elsewhere", kPropertiesPlacement, {10, 20, 330, 260}, true,
                               false));
    // A decoy: this flag has the right name but stands in another group, and it must not make the
    // loaded placement maximized.
    tree.SetNumber(kPositionsGroup, MaximizedKey(kPropertiesPlacement), 1);
    const auto placement =
        LoadPlacement(tree, "Elsewhere", kPropertiesPlacement, kScreenWidth, kScreenHeight);
    ASSERT_TRUE(placement.has_value());
    EXPECT_TRUE(placement->minimized);
    EXPECT_FALSE(placement->maximized);
}

}  // namespace
}  // namespace stillwave
