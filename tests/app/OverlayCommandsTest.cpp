#include "app/ui/OverlayCommands.h"

#include "app/ui/MainWindow.h"
#include "app/ui/UndoCommands.h"
#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "compose/ui/CStillwaveView.h"
#include "compose/ui/VideoWindow.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "overlay/OverlayFile.h"
#include "overlay/OverlaySet.h"
#include "overlay/ui/PropertiesWindow.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace stillwave {
namespace {

class OverlayCommandsTest : public ::testing::Test {
protected:
    OverlayCommandsTest()
        : motion_(tree_),
          pipeline_(tree_, captured_, motion_, {}),
          commands_(new OverlayCommands(window_, tree_, overlays_, pipeline_, dir_.Path(),
                                        dir_.Path()))
    {
        commands_->SetFileChooser([this](bool save, const QString& start) {
            lastSave_ = save;
            lastStart_ = start;
            return chosen_;
        });
        commands_->SetComplaint([this](const QString& text) { complaints_ << text; });
        commands_->SetQuestion([this](const QString& text) {
            questions_ << text;
            return answer_;
        });
    }

    OverlayElement* AddBox(const Rect& box)
    {
        OverlayElement* element = overlays_.Add();
        element->Type = static_cast<std::uint32_t>(ElementType::Rectangle);
        element->rect = box;
        return element;
    }

    QString PathOf(const char* name) const { return QString::fromStdString(dir_.File(name)); }

    test::TempDir dir_;
    ConfigTree tree_;
    FrameSurface captured_;
    MotionDetector motion_;
    FramePipeline pipeline_;
    OverlaySet overlays_;
    MainWindow window_;
    OverlayCommands* commands_;  // the window's child
    QString chosen_;
    QString lastStart_;
    bool lastSave_ = false;
    QStringList complaints_;
    QStringList questions_;
    bool answer_ = true;
};

TEST_F(OverlayCommandsTest, ToolButtonsLatchOneKindAndReleaseOnASecondClick)
{
    const QList<QAction*> tools = commands_->ToolsBar()->actions();
    ASSERT_EQ(tools.size(), 6);
    const ElementType kinds[] = {ElementType::Text,      ElementType::Time,
                                 ElementType::Date,      ElementType::Rectangle,
                                 ElementType::Picture,   ElementType::Watermark};
    for (int i = 0; i < 6; ++i) {
        tools[i]->trigger();
        EXPECT_EQ(overlays_.PlacementKind(), kinds[i]);
        EXPECT_TRUE(tools[i]->isChecked());
    }
    tools[5]->trigger();
    EXPECT_EQ(overlays_.PlacementKind(), ElementType::None);
    for (QAction* tool : tools)
        EXPECT_FALSE(tool->isChecked());
    EXPECT_EQ(commands_->ToolsBar()->allowedAreas(), Qt::LeftToolBarArea | Qt::RightToolBarArea);
    EXPECT_TRUE(window_.Action(Command::OverlayTools)->isEnabled());
}

TEST_F(OverlayCommandsTest, PropertiesCommandOpensTheWindowAndNewOverlayClosesIt)
{
    AddBox({10, 10, 90, 60});
    PropertiesWindow* properties = commands_->Properties();
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(window_.Action(Command::Properties)->isEnabled());
    window_.Action(Command::Properties)->trigger();
    ASSERT_TRUE(properties->IsOpen());
    EXPECT_EQ(properties->TabTitles(), QStringList{QStringLiteral("Drawing Order")});

    commands_->NewOverlay();
    EXPECT_FALSE(properties->IsOpen());
    EXPECT_FALSE(properties->isVisible());
    std::string rect;
    EXPECT_TRUE(tree_.GetBinary("Positions", "Properties (Window Position)", rect));
    EXPECT_EQ(rect.size(), 16u) << "its place is kept for the next opening";
}

TEST_F(OverlayCommandsTest, SaveAddsTheExtensionAndLoadReplacesTheSet)
{
    AddBox({10, 10, 90, 60});
    AddBox({100, 100, 200, 150});
    chosen_ = PathOf("mine");
    ASSERT_TRUE(commands_->SaveOverlay());
    EXPECT_TRUE(lastSave_);
    EXPECT_EQ(lastStart_, PathOf("Overlays")) << "the program folder's Overlays come first";
    EXPECT_TRUE(QFileInfo::exists(PathOf("mine.oro")));
    EXPECT_EQ(SettingsReader(tree_).Text(SettingId::OverlayPath), dir_.Path());

    commands_->NewOverlay();
    EXPECT_EQ(overlays_.Count(), 0u);

    AddBox({5, 5, 50, 50});
    chosen_ = PathOf("mine.oro");
    ASSERT_TRUE(commands_->LoadOverlay());
    EXPECT_FALSE(lastSave_);
    EXPECT_EQ(lastStart_, QString::fromStdString(dir_.Path()));
    ASSERT_EQ(overlays_.Count(), 2u);
    EXPECT_EQ(overlays_.Elements().back()->rect, (Rect{100, 100, 200, 150}));
    EXPECT_TRUE(complaints_.isEmpty());
}

TEST_F(OverlayCommandsTest, LoadingWhatIsNotAnOverlayKeepsTheSetAndSaysSo)
{
    ConfigTree profile;
    profile.SetNumber("Settings", "RunTimes", 3);
    ASSERT_TRUE(profile.Save(dir_.File("profile.ini")));
    QFile garbage(PathOf("garbage.oro"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01\x02 not an overlay \xff\xfe", 20);
    garbage.close();

    OverlayElement* kept = AddBox({10, 10, 90, 60});
    for (const char* name : {"profile.ini", "garbage.oro", "missing.oro"}) {
        chosen_ = PathOf(name);
        EXPECT_FALSE(commands_->LoadOverlay()) << name;
        ASSERT_EQ(overlays_.Count(), 1u) << name;
        EXPECT_TRUE(overlays_.Contains(kept));
    }
    EXPECT_EQ(complaints_.size(), 3);
}

TEST_F(OverlayCommandsTest, AFileOfTooManyElementsIsRefusedWithAMessageAndAnEntry)
{
    UserStore store;
    EventLog log(store);
    commands_->SetEventLog(&log);
    OverlaySet big;
    for (std::size_t i = 0; i <= overlay_file::kMaxElements; ++i) {
        OverlayElement* element = big.Add();
        element->Type = static_cast<std::uint32_t>(ElementType::Rectangle);
        element->rect = Rect{0, 0, 40, 40};
    }
    ASSERT_TRUE(big.SaveFile(dir_.File("big.oro")));

    OverlayElement* kept = AddBox({10, 10, 90, 60});
    chosen_ = PathOf("big.oro");
    EXPECT_FALSE(commands_->LoadOverlay());
    ASSERT_EQ(overlays_.Count(), 1u);
    EXPECT_TRUE(overlays_.Contains(kept));
    ASSERT_EQ(complaints_.size(), 1);
    EXPECT_EQ(complaints_[0], PathOf("big.oro") + QStringLiteral(
        " holds more than 2000 overlay elements, more than the live picture can draw; the "
        "present overlay is kept."));
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Overlay file not loaded: it holds more than 2000 elements");
    EXPECT_EQ(records[0].location, dir_.File("big.oro"));
    EXPECT_EQ(SettingsReader(tree_).Text(SettingId::OverlayPath), "");  // not a load
}

TEST_F(OverlayCommandsTest, ASavedEmptyOverlayLoadsAsAnEmptySet)
{
    chosen_ = PathOf("empty.oro");
    ASSERT_TRUE(commands_->SaveOverlay());
    AddBox({10, 10, 90, 60});
    ASSERT_TRUE(commands_->LoadOverlay());
    EXPECT_EQ(overlays_.Count(), 0u);
    EXPECT_TRUE(complaints_.isEmpty());
}

TEST_F(OverlayCommandsTest, NewAndLoadReleaseTheLatchedTool)
{
    AddBox({10, 10, 90, 60});
    chosen_ = PathOf("one.oro");
    ASSERT_TRUE(commands_->SaveOverlay());
    QAction* text = commands_->ToolsBar()->actions().front();
    for (const bool load : {false, true}) {
        text->trigger();
        ASSERT_TRUE(text->isChecked());
        if (load)
            ASSERT_TRUE(commands_->LoadOverlay());
        else
            commands_->NewOverlay();
        EXPECT_FALSE(text->isChecked()) << (load ? "Load" : "New");
        EXPECT_EQ(overlays_.PlacementKind(), ElementType::None);
    }
}

TEST_F(OverlayCommandsTest, NewOverlayAsksFirstWhenThereAreElements)
{
    EXPECT_TRUE(commands_->NewOverlay());
    EXPECT_TRUE(questions_.isEmpty()) << "nothing to lose, nothing to ask";

    OverlayElement* kept = AddBox({10, 10, 90, 60});
    answer_ = false;
    window_.Action(Command::NewOverlay)->trigger();
    EXPECT_EQ(questions_.size(), 1);
    EXPECT_TRUE(overlays_.Contains(kept)) << "cancelled: the elements stay";

    answer_ = true;
    EXPECT_TRUE(commands_->NewOverlay());
    EXPECT_EQ(overlays_.Count(), 0u);
    EXPECT_EQ(questions_.size(), 2);
}

// The Edit menu's Undo and Redo walk back and forth over New, Load and a Properties edit, and
// are enabled only while there is something to walk to.
TEST_F(OverlayCommandsTest, UndoAndRedoTakeBackNewLoadAndPropertiesEdits)
{
    AddBox({10, 10, 90, 60});
    AddBox({100, 100, 200, 150});
    chosen_ = PathOf("two.oro");
    ASSERT_TRUE(commands_->SaveOverlay());
    commands_->NewOverlay();
    new UndoCommands(window_, overlays_, pipeline_.LiveChain(), *commands_, nullptr);
    QAction* undo = window_.Action(Command::Undo);
    QAction* redo = window_.Action(Command::Redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    ASSERT_TRUE(commands_->LoadOverlay());
    OverlayElement* top = overlays_.Elements().back().get();
    PropertiesWindow* properties = commands_->Properties();
    EXPECT_TRUE(properties->actions().contains(undo)) << "the keys work there too";
    properties->ShowProperties(top, true);
    properties->Geometry()->findChild<QSpinBox*>(QStringLiteral("x"))->setValue(150);
    EXPECT_EQ(top->rect, (Rect{150, 100, 250, 150}));
    commands_->NewOverlay();
    EXPECT_TRUE(undo->isEnabled());

    undo->trigger();
    ASSERT_EQ(overlays_.Count(), 2u);
    top = overlays_.Elements().back().get();
    EXPECT_EQ(top->rect, (Rect{150, 100, 250, 150}));
    undo->trigger();
    EXPECT_TRUE(overlays_.Contains(top));
    EXPECT_EQ(top->rect, (Rect{100, 100, 200, 150}));
    undo->trigger();
    EXPECT_EQ(overlays_.Count(), 0u);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    redo->trigger();
    redo->trigger();
    ASSERT_EQ(overlays_.Count(), 2u);
    EXPECT_EQ(overlays_.Elements().back()->rect, (Rect{150, 100, 250, 150}));
    redo->trigger();
    EXPECT_EQ(overlays_.Count(), 0u);
    EXPECT_FALSE(redo->isEnabled());
}

// The walk a user takes: an element placed in the video window, deleted from the Edit menu, and
// brought back by Undo as it was; Redo deletes it again.
TEST_F(OverlayCommandsTest, UndoBringsBackAnElementDeletedInTheVideoWindow)
{
    auto* view = new CStillwaveView(pipeline_, tree_, [] { return std::optional<QSize>(); },
                                    &window_);
    window_.setCentralWidget(view);
    view->FitVideo();
    commands_->AttachView(*view);
    new UndoCommands(window_, overlays_, pipeline_.LiveChain(), *commands_, nullptr);
    window_.show();
    VideoWindow* video = view->Window();
    ASSERT_NE(video, nullptr);

    overlays_.SetPlacementKind(ElementType::Rectangle);
    QTest::mousePress(video, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QMouseEvent drag(QEvent::MouseMove, QPointF(80, 60), video->mapToGlobal(QPointF(80, 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(video, &drag);
    QTest::mouseRelease(video, Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    ASSERT_EQ(overlays_.Count(), 1u);
    const Rect placed = overlays_.Elements().front()->rect;
    chosen_ = PathOf("before.oro");
    ASSERT_TRUE(commands_->SaveOverlay());

    QTest::mouseClick(video, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_NE(commands_->Editor()->Current(), nullptr);
    window_.Action(Command::Delete)->trigger();
    ASSERT_EQ(overlays_.Count(), 0u);

    window_.Action(Command::Undo)->trigger();
    ASSERT_EQ(overlays_.Count(), 1u);
    EXPECT_EQ(overlays_.Elements().front()->rect, placed);
    chosen_ = PathOf("after.oro");
    ASSERT_TRUE(commands_->SaveOverlay());
    EXPECT_EQ(test::ReadFile(dir_.File("after.oro")), test::ReadFile(dir_.File("before.oro")));
    window_.Action(Command::Redo)->trigger();
    EXPECT_EQ(overlays_.Count(), 0u);
    window_.Action(Command::Undo)->trigger();
    window_.Action(Command::Undo)->trigger();
    EXPECT_EQ(overlays_.Count(), 0u) << "and before it was placed, nothing";
}

TEST_F(OverlayCommandsTest, AFailedSaveSaysSo)
{
    AddBox({10, 10, 90, 60});
    chosen_ = PathOf("no/such/folder/x.oro");
    EXPECT_FALSE(commands_->SaveOverlay());
    EXPECT_EQ(complaints_.size(), 1);
}

// The program's own dialogs, as the user sees them: their titles and filters; cancelling either
// changes nothing.
TEST_F(OverlayCommandsTest, TheFileDialogsOfferOverlayFilesAndAllFiles)
{
    commands_->SetFileChooser({});
    AddBox({10, 10, 90, 60});
    for (const bool save : {false, true}) {
        QString title;
        QStringList filters;
        QTimer::singleShot(0, &window_, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (dialog && dialog->isVisible()) {
                    title = dialog->windowTitle();
                    filters = dialog->nameFilters();
                    dialog->reject();
                }
            }
        });
        EXPECT_FALSE(save ? commands_->SaveOverlay() : commands_->LoadOverlay());
        EXPECT_EQ(title, save ? QStringLiteral("Save Overlay") : QStringLiteral("Load Overlay"));
        EXPECT_EQ(filters, (QStringList{QStringLiteral("Orvello Overlay (*.oro)"),
                                        QStringLiteral("All Files (*)")}));
    }
    EXPECT_EQ(overlays_.Count(), 1u);
    EXPECT_FALSE(SettingsReader(tree_).Has(SettingId::OverlayPath));
}

}  // namespace
}  // namespace stillwave
