/*
 * Tests how one effects editor serves both the live video chain and the chains of overlay
 * pictures. The window's Effects action opens it on the live video, and the element hook points
 * the same editor at a picture. The tests pick effects and click in the editor's own widgets,
 * found by object name, then check the chains, the frame count and the texts shown. The last test
 * adds the undo commands and walks back and forth through edits of both kinds of chain.
 */
#include "app/ui/EffectsCommands.h"

#include "app/EffectsTargets.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OverlayCommands.h"
#include "app/ui/UndoCommands.h"
#include "capture/CaptureController.h"
#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "config/ConfigTree.h"
#include "effects/EffectCatalogue.h"
#include "effects/EffectChain.h"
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

class EffectsCommandsTest : public ::testing::Test {
protected:
    EffectsCommandsTest()
        : log_(store_),
          capture_(tree_, log_, test::TestPatternOnly()),
          motion_(tree_),
          pipeline_(tree_, capture_.CapturedFrame(), motion_, {}),
          commands_(new EffectsCommands(window_, tree_, capture_, pipeline_, overlays_))
    {
        // Connected once every member is initialised, so counting starts from 0. Tests compare
        // counts before and after a step, since connecting a device may bring frames too.
        QObject::connect(&capture_, &CaptureController::FrameArrived, [this] { ++frames_; });
    }

    OverlayElement* AddPicture(const char* path)
    {
        OverlayElement* element = overlays_.Add();
        element->Type = static_cast<std::uint32_t>(ElementType::Picture);
        element->Data.Set(path);
        return element;
    }

    // The editor must have been opened first: neither it nor the "target" field is checked for
    // null here.
    QString EditorTitle() const
    {
        return commands_->Editor()->findChild<QLineEdit*>(QStringLiteral("target"))->text();
    }

    // Declaration order is construction order. The log takes the store, the capture takes the tree
    // and the log, and the pipeline takes the captured frame and the motion detector, so each must
    // stand below what it uses. The window goes first at the end, and its child commands_ with it,
    // while the objects they refer to still exist.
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
    // The search is recursive because a plain one sees top-level items only. front() needs a
    // match, so the name must be spelled exactly as listed.
    available->setCurrentItem(
        available->findItems(QStringLiteral("Resample"), Qt::MatchExactly | Qt::MatchRecursive)
            .front());
    const int framesBefore = frames_;
    editor->findChild<QPushButton*>(QStringLiteral("add"))->click();
    ASSERT_EQ(pipeline_.LiveChain().Count(), 1u);
    // The size offered for the new effect is that of the captured frame, here 640 x 480.
    EXPECT_EQ(editor->findChild<QTreeWidget*>(QStringLiteral("applied"))->topLevelItem(0)->text(0),
              QStringLiteral("Resample ( New X = 640, New Y = 480 )"));
    EXPECT_EQ(frames_, framesBefore + 1);  // the refresh asked for a new frame
}

TEST_F(EffectsCommandsTest, AnElementTargetWorksOnTheElementWhileTheSetHoldsIt)
{
    // The path mixes both separators on purpose: the title is what follows the last of either, so
    // "holiday\" must not stay in it.
    OverlayElement* element = AddPicture("/pictures/holiday\\logo.png");
    // The element has no picture yet, so its edit size falls back to this captured size.
    ASSERT_TRUE(capture_.CapturedFrame().EnsureSize(nullptr, 0, 0, 320, 240));
    EffectsTarget target = OverlayElementTarget(*element, overlays_, capture_, pipeline_);
    ASSERT_NE(element->chain, nullptr);  // made for the editor
    EXPECT_EQ(target.chain(), element->chain.get());
    EXPECT_EQ(target.title, "logo.png");
    EXPECT_EQ(target.editSize(), QSize(320, 240));

    element->picture = std::make_unique<DibImage>();
    ASSERT_TRUE(element->picture->Create(40, 30));
    // The target made earlier now answers 40 x 30, so the size is worked out at each call.
    EXPECT_EQ(target.editSize(), QSize(40, 30));
    target.refresh();
    EXPECT_EQ(element->picture, nullptr);  // made again, through the chain, when next drawn

    overlays_.Remove(element);
    EXPECT_EQ(target.chain(), nullptr);
    EXPECT_EQ(target.editSize(), QSize(320, 240));
    // Nothing is expected afterwards: with the element gone, the call only has to return.
    target.refresh();
}

TEST_F(EffectsCommandsTest, TheElementHookRetargetsTheOneEditor)
{
    window_.Action(Command::Effects)->trigger();
    EffectsEditor* editor = commands_->Editor();
    OverlayElement* element = AddPicture("C:\\Images\\sun.bmp");
    commands_->ElementHook()(*element);
    EXPECT_EQ(commands_->Editor(), editor);
    EXPECT_EQ(EditorTitle(), QStringLiteral("sun.bmp"));
    EXPECT_NE(element->chain, nullptr);
}

// The editor's changes are steps of the one Edit history: on the live chain and on a picture's,
// taken back from the editor's own keys; an editor on a picture stays on it.
TEST_F(EffectsCommandsTest, UndoAndRedoTakeBackTheEditorsChanges)
{
    auto* overlayCommands =
        new OverlayCommands(window_, tree_, overlays_, pipeline_, "/nowhere", "/nowhere");
    auto* undoCommands =
        new UndoCommands(window_, overlays_, pipeline_.LiveChain(), *overlayCommands, commands_);
    ASSERT_TRUE(capture_.Connect(0));
    commands_->OpenLiveVideo();
    EffectsEditor* editor = commands_->Editor();
    // A Qt action's shortcut works in windows whose widgets hold the action, so the editor needs
    // Undo added to it.
    ASSERT_TRUE(editor->actions().contains(window_.Action(Command::Undo)));
    auto* available = editor->findChild<QTreeWidget*>(QStringLiteral("available"));
    auto* applied = editor->findChild<QTreeWidget*>(QStringLiteral("applied"));
    auto* add = editor->findChild<QPushButton*>(QStringLiteral("add"));
    const auto addEffect = [&](const char* name) {
        available->setCurrentItem(
            available->findItems(QLatin1String(name), Qt::MatchExactly | Qt::MatchRecursive)
                .front());
        add->click();
    };
    addEffect("Mirror");
    addEffect("Negative");
    QAction* undo = window_.Action(Command::Undo);
    QAction* redo = window_.Action(Command::Redo);

    const int framesBefore = frames_;
    // The chain holds Mirror, then Negative; this takes off Negative and leaves Mirror at index 0.
    undo->trigger();
    ASSERT_EQ(pipeline_.LiveChain().Count(), 1u);
    EXPECT_EQ(pipeline_.LiveChain().At(0)->type, kEffectMirror);
    EXPECT_EQ(applied->topLevelItemCount(), 1) << "the editor shows the chain as it is now";
    EXPECT_GT(frames_, framesBefore) << "the live video is made again";
    undo->trigger();
    EXPECT_TRUE(pipeline_.LiveChain().IsEmpty());
    // Mirror comes back and stays to the end, so the later counts of 1 show that undoing a
    // picture's steps spares the live chain.
    redo->trigger();
    EXPECT_EQ(pipeline_.LiveChain().Count(), 1u);

    OverlayElement* picture = AddPicture("/pictures/a.png");
    undoCommands->Record();  // as placing it in the video window does
    commands_->OpenForElement(*picture);
    addEffect("Flip");
    ASSERT_EQ(picture->chain->Count(), 1u);
    undo->trigger();
    EXPECT_TRUE(picture->chain->IsEmpty());
    EXPECT_TRUE(editor->HasTarget()) << "the editor stays on the picture";
    EXPECT_EQ(applied->topLevelItemCount(), 0);
    EXPECT_EQ(pipeline_.LiveChain().Count(), 1u) << "the live chain is left alone";
    redo->trigger();
    ASSERT_EQ(picture->chain->Count(), 1u);
    EXPECT_EQ(picture->chain->At(0)->type, kEffectFlip);

    // Undone past the picture's placing, the editor lets it go.
    undo->trigger();
    // The undo before this one took Flip off again; this one takes back the recorded placing, so
    // the set goes from one element to none. The picture pointer is not read after it.
    undo->trigger();
    EXPECT_EQ(overlays_.Count(), 0u);
    EXPECT_FALSE(editor->HasTarget());
    EXPECT_EQ(pipeline_.LiveChain().Count(), 1u);
}

}  // namespace
}  // namespace stillwave
