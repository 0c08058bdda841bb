/*
 * Tests how the effects editor is opened on its two kinds of target: the live video chain, and the
 * chain of a single picture element in the overlay set. The fixture wires capture, pipeline,
 * overlays and window together, and EffectsCommands lets both kinds share one editor. The tests
 * follow an edit from the editor into the chain and on to the refresh, and check that a target
 * outlives the element it was made for.
 */
#include "app/ui/EffectsCommands.h"

#include "app/EffectsTargets.h"
#include "app/ui/MainWindow.h"
#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "config/ConfigTree.h"
#include "effects/ui/EffectsEditor.h"
#include "frame/DibImage.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "platform/UserStore.h"
#include "support/TestPatternDevices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace stillwave {
namespace {

// The order of the members matters. They are built from top to bottom, so the store, tree,
// capture, pipeline, overlays and window exist when the commands are created from them. On the way
// down the window goes before the others and takes the commands with it while the objects they
// refer to are still alive.
class EffectsCommandsTest : public ::testing::Test {
protected:
    EffectsCommandsTest()
        : log_(store_),
          capture_(tree_, log_, test::TestPatternOnly()),
          motion_(tree_),
          pipeline_(tree_, capture_.CapturedFrame(), motion_, {}),
          commands_(new EffectsCommands(window_, tree_, capture_, pipeline_, overlays_))
    {
        QObject::connect(&capture_, &CaptureController::FrameArrived, [this] { ++frames_; });
    }

    // The new element has a path but neither a chain nor a decoded picture. The pointer is good
    // for as long as the set holds the element.
    OverlayElement* AddPicture(const char* path)
    {
        OverlayElement* element = overlays_.Add();
        element->Type = static_cast<std::uint32_t>(ElementType::Picture);
        element->Data.Set(path);
        return element;
    }

    // Needs an editor that has already been opened; Editor() is used without a null test.
    QString EditorTitle() const
    {
        return commands_->Editor()->findChild<QLineEdit*>(QStringLiteral("target"))->text();
    }

    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    CaptureController capture_;
    MotionDetector motion_;
    FramePipeline pipeline_;
    OverlaySet overlays_;
    MainWindow window_;
    EffectsCommands* commands_;  // the window's child
    int frames_ = 0;
};

TEST_F(EffectsCommandsTest, TheEffectsCommandEditsTheLiveChainAtTheCapturedSize)
{
    ASSERT_TRUE(capture_.Connect(0));  // the Test Pattern, 640 x 480
    QAction* effects = window_.Action(Command::Effects);
    ASSERT_TRUE(effects->isEnabled());
    effects->trigger();
    EffectsEditor* editor = commands_->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(EditorTitle(), QStringLiteral("Live Video"));

    auto* available = editor->findChild<QTreeWidget*>(QStringLiteral("available"));
    // The search is recursive because effects may sit below a group in the tree. front() relies on
    // "Resample" being found.
    available->setCurrentItem(
        available->findItems(QStringLiteral("Resample"), Qt::MatchExactly | Qt::MatchRecursive)
            .front());
    // Frames may have arrived since connecting, so the test compares with this count instead of
    // expecting a total.
    const int framesBefore = frames_;
    editor->findChild<QPushButton*>(QStringLiteral("add"))->click();
    ASSERT_EQ(pipeline_.LiveChain().Count(), 1u);
    // The new effect starts from the captured size, 640 x 480, so adding it leaves the picture's
    // size as it was.
    EXPECT_EQ(editor->findChild<QTreeWidget*>(QStringLiteral("applied"))->topLevelItem(0)->text(0),
              QStringLiteral("Resample ( New X = 640, New Y = 480 )"));
    EXPECT_EQ(frames_, framesBefore + 1);  // the refresh asked for a new frame
}

TEST_F(EffectsCommandsTest, AnElementTargetWorksOnTheElementWhileTheSetHoldsIt)
{
    // The path mixes both separators, and the title must be what follows the last of either kind:
    // "logo.png", not "holiday\logo.png".
    OverlayElement* element = AddPicture("/pictures/holiday\\logo.png");
    // No device is connected here, so the captured frame gets its size by hand. It is the edit
    // size while the element has no picture.
    ASSERT_TRUE(capture_.CapturedFrame().EnsureSize(nullptr, 0, 0, 320, 240));
    EffectsTarget target = OverlayElementTarget(*element, overlays_, capture_, pipeline_);
    ASSERT_NE(element->chain, nullptr);  // made for the editor
    EXPECT_EQ(target.chain(), element->chain.get());
    EXPECT_EQ(target.title, "logo.png");
    EXPECT_EQ(target.editSize(), QSize(320, 240));

    element->picture = std::make_unique<DibImage>();
    ASSERT_TRUE(element->picture->Create(40, 30));
    // Once the element has a picture of its own, its 40 x 30 takes precedence over the 320 x 240
    // of the captured frame.
    EXPECT_EQ(target.editSize(), QSize(40, 30));
    target.refresh();
    EXPECT_EQ(element->picture, nullptr);  // made again, through the chain, when next drawn

    // The target is kept after its element has left the set. It must notice this by itself: the
    // chain becomes null, the size falls back to the captured frame, and the last refresh must
    // simply return.
    overlays_.Remove(element);
    EXPECT_EQ(target.chain(), nullptr);
    EXPECT_EQ(target.editSize(), QSize(320, 240));
    target.refresh();
}

TEST_F(EffectsCommandsTest, TheElementHookRetargetsTheOneEditor)
{
    window_.Action(Command::Effects)->trigger();
    EffectsEditor* editor = commands_->Editor();
    OverlayElement* element = AddPicture("C:\\Images\\sun.bmp");
    commands_->ElementHook()(*element);
    // The same pointer as before shows that the open editor was given a new target and no second
    // one was made.
    EXPECT_EQ(commands_->Editor(), editor);
    EXPECT_EQ(EditorTitle(), QStringLiteral("sun.bmp"));
    EXPECT_NE(element->chain, nullptr);
}

}  // namespace
}  // namespace stillwave
