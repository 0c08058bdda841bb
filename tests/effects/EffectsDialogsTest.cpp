/*
 * Drives the effects editor and its parameter dialog through their widgets, found by object name,
 * and checks the chain, the effect and the number of refreshes that result. The editor reaches its
 * chain through callbacks that a fixture supplies, which lets a test make the chain disappear. The
 * dialog edits an effect owned by its fixture, and values are read back from that effect rather
 * than from the widgets alone. Refresh counters accumulate within a test, so loops reset them and
 * other tests compare with an earlier count.
 */
#include "effects/ui/EffectsEditor.h"

#include "config/ConfigTree.h"
#include "config/Placement.h"
#include "config/Settings.h"
#include "effects/Effect.h"
#include "effects/EffectChain.h"
#include "effects/ui/EditParametersDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace stillwave {
namespace {

// Finds a descendant widget by type and object name. EXPECT is used because ASSERT cannot leave a
// function that returns a value; it reports the missing name before a caller dereferences the
// result.
template <typename T>
T* Child(const QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Opens the editor on a chain the fixture owns, with a frame of 320 by 240. Tests act through the
// buttons and lists, then inspect chain_ and refreshes_ directly.
class EffectsEditorTest : public ::testing::Test {
protected:
    EffectsEditorTest()
    {
        EffectsTarget target;
        // The editor asks for the chain through this function instead of holding a pointer, so
        // clearing chainAlive_ makes the chain vanish while the editor is open.
        target.chain = [this] { return chainAlive_ ? &chain_ : nullptr; };
        target.title = "Live Video";
        target.refresh = [this] { ++refreshes_; };
        target.editSize = [] { return QSize(320, 240); };
        editor_.OpenEffectsEditor(std::move(target));
    }

    QTreeWidget& Available() { return *Child<QTreeWidget>(editor_, "available"); }
    QTreeWidget& Applied() { return *Child<QTreeWidget>(editor_, "applied"); }
    QPushButton& Button(const char* name) { return *Child<QPushButton>(editor_, name); }

    QTreeWidgetItem* AvailableItem(const QString& text)
    {
        // Effects are children of the category rows, so the search has to be recursive; a search
        // of the top level would find only categories.
        const QList<QTreeWidgetItem*> found =
            Available().findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    // Works as a user would: select the row, then press the button. The click does nothing while
    // the button is disabled, so callers check the outcome themselves.
    void Add(const char* name)
    {
        QTreeWidgetItem* item = AvailableItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        Available().setCurrentItem(item);
        Button("add").click();
    }

    // Replaces the selection instead of extending it. The rows must exist, since topLevelItem
    // gives null for an index out of range.
    void SelectRows(std::initializer_list<int> rows)
    {
        Applied().clearSelection();
        for (const int row : rows)
            Applied().topLevelItem(row)->setSelected(true);
    }

    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < Applied().topLevelItemCount(); ++i)
            rows.push_back(Applied().topLevelItem(i)->text(0).toStdString());
        return rows;
    }

    // The texts come in row order, whatever order the rows were selected in.
    std::vector<std::string> SelectedRowTexts()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < Applied().topLevelItemCount(); ++i)
            if (Applied().topLevelItem(i)->isSelected())
                rows.push_back(Applied().topLevelItem(i)->text(0).toStdString());
        return rows;
    }

    ConfigTree tree_;
    EffectChain chain_;
    bool chainAlive_ = true;
    int refreshes_ = 0;
    // Declared last, so it is built after the tree, chain and counter it uses and destroyed before
    // them.
    EffectsEditor editor_{tree_};
};

TEST_F(EffectsEditorTest, AvailableEffectsComeInThreeExpandedCategoriesWithIcons)
{
    QTreeWidget& available = Available();
    ASSERT_EQ(available.topLevelItemCount(), 3);
    const char* const categories[] = {"Basic", "Color", "Special"};
    // Together 17, one row for each effect in the catalogue.
    const int counts[] = {5, 7, 5};
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* category = available.topLevelItem(i);
        EXPECT_EQ(category->text(0), QString::fromLatin1(categories[i]));
        EXPECT_EQ(category->childCount(), counts[i]);
        EXPECT_TRUE(category->isExpanded());
        EXPECT_FALSE(category->icon(0).isNull());
        // An icon can be non-null and still have nothing to draw, so a 16 by 16 pixmap is
        // requested from each one.
        for (int j = 0; j < category->childCount(); ++j)
            EXPECT_FALSE(category->child(j)->icon(0).pixmap(16, 16).isNull())
                << category->child(j)->text(0).toStdString();
    }
    EXPECT_EQ(Child<QLineEdit>(editor_, "target")->text(), QStringLiteral("Live Video"));
    EXPECT_EQ(Child<QLabel>(editor_, "note")->text(),
              QStringLiteral("Note: Adding effects will slow image processing."));
}

TEST_F(EffectsEditorTest, AddedRowsShowParametersSizedToTheTarget)
{
    Add("Resample");
    Add("Crop");
    Add("Mirror");
    // A row shows the effect's name and its current values; the sizes come from the target's
    // editSize. An effect without parameters shows its name alone.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Resample ( New X = 320, New Y = 240 )",
                          "Crop ( Left = 0, Top = 0, Right = 320, Bottom = 240 )",
                          "Mirror",
                      }));
    EXPECT_EQ(chain_.Count(), 3u);
    EXPECT_EQ(refreshes_, 3);

    // A category is no effect.
    Available().setCurrentItem(Available().topLevelItem(0));
    // The button follows the selection and not its kind, so it is enabled for a category, but the
    // click must leave the chain unchanged.
    EXPECT_TRUE(Button("add").isEnabled());
    Button("add").click();
    EXPECT_EQ(chain_.Count(), 3u);
}

TEST_F(EffectsEditorTest, ButtonsFollowTheSelection)
{
    Add("Mirror");
    Add("Median");
    // Both lists are cleared because "add" depends on the first and the other buttons on the
    // second.
    Available().clearSelection();
    Applied().clearSelection();
    for (const char* name : {"add", "remove", "up", "down", "edit"})
        EXPECT_FALSE(Button(name).isEnabled()) << name;

    SelectRows({0});  // Mirror has no parameters
    EXPECT_TRUE(Button("remove").isEnabled());
    // Up is enabled even on the first row: the buttons look at whether something is selected, not
    // at whether it can move.
    EXPECT_TRUE(Button("up").isEnabled());
    EXPECT_TRUE(Button("down").isEnabled());
    EXPECT_FALSE(Button("edit").isEnabled());
    SelectRows({1});
    EXPECT_TRUE(Button("edit").isEnabled());
}

TEST_F(EffectsEditorTest, MovesAndRemovesTheSelectedEffects)
{
    Add("Mirror");
    Add("Flip");
    Add("Negative");

    SelectRows({0});
    // The first row has nowhere to go, so the click leaves the order as it was.
    Button("up").click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Mirror", "Flip", "Negative"}));

    // Bottom to top: Flip passes Negative, then Mirror passes Negative; both stay selected.
    SelectRows({0, 1});
    Button("down").click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Negative", "Mirror", "Flip"}));
    EXPECT_EQ(SelectedRowTexts(), (std::vector<std::string>{"Mirror", "Flip"}));

    // Moving up has to run top to bottom: Mirror passes Negative, then Flip does. In the opposite
    // order Flip would pass Mirror, Mirror would pass it back, and nothing would have changed.
    Button("up").click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Mirror", "Flip", "Negative"}));

    // Needs no new selection, because the moved rows are still selected; both go with one click.
    Button("remove").click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Negative"}));
    EXPECT_EQ(chain_.Count(), 1u);

    const int before = refreshes_;
    Button("removeAll").click();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(chain_.IsEmpty());
    EXPECT_EQ(refreshes_, before + 1);
}

TEST_F(EffectsEditorTest, EditRunsTheParametersOfTheFirstSelectedEffectThenRefreshes)
{
    Add("Mirror");
    Add("Median");
    Add("Gamma");
    // With two rows selected, only the upper one, Median, is offered for editing.
    SelectRows({1, 2});
    QString shownName;
    // The runner receives the dialog in place of a user and works on it until it returns. It has
    // to be set before the click on "edit", and the locals it captures by reference outlive that
    // click.
    editor_.SetParamsRunner([&](EditParametersDialog& dialog) {
        shownName = Child<QLabel>(dialog, "desc")->text();
        QLineEdit* value = Child<QLineEdit>(dialog, "value");
        value->clear();
        QTest::keyClicks(value, QStringLiteral("6"));
    });
    const int before = refreshes_;
    Button("edit").click();
    EXPECT_EQ(shownName, QStringLiteral("Median"));
    // 6 lies within Median's range of 1 to 8, so it is stored as typed and the row text is rebuilt
    // from it.
    EXPECT_EQ(Rows()[1], "Median ( Median = 6 )");
    EXPECT_EQ(SelectedRowTexts(), (std::vector<std::string>{"Median ( Median = 6 )",
                                                            "Gamma ( Gamma = 1 )"}));
    EXPECT_EQ(refreshes_, before + 2);  // the typed change, and once more at the end
}

TEST_F(EffectsEditorTest, ClosingKeepsThePlaceAndForgetsTheTarget)
{
    Add("Mirror");
    Button("done").click();
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_FALSE(editor_.HasTarget());
    // Only the size of the stored place is checked, since the position itself depends on the
    // window system.
    EXPECT_EQ(tree_.GetEntrySize(kPositionsGroup, WindowPositionKey(kEffectsEditorPlacement)), 16u);
    // The list is emptied with the target, although the chain still holds Mirror.
    EXPECT_TRUE(Rows().empty());

    const int before = refreshes_;
    // With no target, neither removing nor adding may reach the chain: it keeps its one effect and
    // nothing is refreshed.
    Button("removeAll").click();
    Add("Flip");
    EXPECT_EQ(chain_.Count(), 1u);
    EXPECT_EQ(refreshes_, before);
}

TEST_F(EffectsEditorTest, AChainThatIsGoneIsLeftAlone)
{
    Add("Mirror");
    // The editor is not told. It finds out at the next action, when the callback gives null, so
    // the row can still be selected below.
    chainAlive_ = false;
    const int before = refreshes_;
    SelectRows({0});
    Button("remove").click();
    Add("Flip");
    // The chain object lives on in the fixture, which makes it possible to see that neither click
    // touched it.
    EXPECT_EQ(chain_.Count(), 1u);
    EXPECT_TRUE(Rows().empty());  // the list says the chain is gone
    EXPECT_EQ(refreshes_, before);
}

// Creates one effect and a dialog on it. Open takes a catalogue type and sets the size variables
// first; OpenEffect uses effect_ and the variables as the test left them. A returned dialog is
// valid until the next one is opened.
class EditParametersTest : public ::testing::Test {
protected:
    EditParametersDialog& Open(EffectType type, bool continuous = false)
    {
        // Written before the dialog is built, because the check box takes its initial state from
        // this setting.
        Settings(tree_).SetNumber(SettingId::FxUpdateAlways, continuous ? 1 : 0);
        variables_.Set("width", 320);
        variables_.Set("height", 240);
        effect_ = CreateEffect(type, EffectDescriptor(type), variables_);
        return OpenEffect();
    }

    EditParametersDialog& OpenEffect()
    {
        dialog_ = std::make_unique<EditParametersDialog>(tree_, *effect_, variables_,
                                                         [this] { ++refreshes_; });
        return *dialog_;
    }

    QSlider& Slider() { return *Child<QSlider>(*dialog_, "valueSlider"); }
    QLineEdit& Value() { return *Child<QLineEdit>(*dialog_, "value"); }
    // Reads the effect itself, so a test sees what was really stored, apart from what the widgets
    // show.
    double Stored(std::size_t index = 0) const { return ParamValue(*effect_, index); }

    ConfigTree tree_;
    EffectVariables variables_;
    std::unique_ptr<Effect> effect_;
    // Declared after the effect, so the dialog is destroyed first and does not outlive what it
    // edits.
    std::unique_ptr<EditParametersDialog> dialog_;
    int refreshes_ = 0;
};

TEST_F(EditParametersTest, SliderPositionsStoreValuesAcrossTheRange)
{
    struct Case {
        EffectType type;
        int param;
        int position;
        double stored;
        const char* shown;
    };
    // Positions run from 0 to 1000 for any range, and the value is minimum + position * (maximum -
    // minimum) * 0.001. Gamma at 150 of its range 0..10 gives 1.5.
    const Case cases[] = {
        {kEffectMedian, 0, 500, 4, "4"},         // 1 + 500 * 7 * 0.001 = 4.5, truncated
        {kEffectCrop, 0, 1000, 320, "320"},      // Left runs up to the width
        {kEffectGamma, 0, 150, 1.5, "1.5"},      // a float keeps its fraction
        {kEffectColorize, 1, 1000, 255, "255"},  // the second parameter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EffectName(c.type));
        EditParametersDialog& dialog = Open(c.type);
        dialog.ShowParam(c.param);
        // QSlider signals only a real change, so a position has to differ from the one the dialog
        // opened with for the single refresh expected below.
        Slider().setValue(c.position);
        EXPECT_DOUBLE_EQ(Stored(c.param), c.stored);
        EXPECT_EQ(Value().text(), QString::fromLatin1(c.shown));
        // The text field is updated as well, but that must not count as a second edit.
        EXPECT_EQ(refreshes_, 1);
        refreshes_ = 0;
    }
}

TEST_F(EditParametersTest, OpensOnTheFirstParameterWithTheSliderAtItsValue)
{
    EditParametersDialog& dialog = Open(kEffectCrop);
    QTreeWidget* list = Child<QTreeWidget>(dialog, "parameters");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Parameters"));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(Child<QLabel>(dialog, "desc")->text(), QStringLiteral("Left"));

    list->setCurrentItem(list->topLevelItem(2));  // Right = 320 of 0..320
    EXPECT_EQ(Child<QLabel>(dialog, "desc")->text(), QStringLiteral("Right"));
    // Right equals its maximum, so the slider stands at the far end. Choosing a row moves slider
    // and text by program, and neither may be taken for a user's change.
    EXPECT_EQ(Slider().value(), 1000);
    EXPECT_EQ(Value().text(), QStringLiteral("320"));
    EXPECT_EQ(refreshes_, 0);  // showing changes nothing
}

TEST_F(EditParametersTest, KeysMoveByLineAndPageAndEndStopsAtAQuarter)
{
    Open(kEffectNoise);  // Level 0..1000: position and value agree
    struct Step {
        Qt::Key key;
        int position;
    };
    // Each step starts where the previous one ended: End goes to 250, a page is 25 and a line is
    // 1, giving 250, 275, 276, 275, 250 and 0. No step repeats a position, so each one causes a
    // refresh.
    const Step steps[] = {{Qt::Key_End, 250}, {Qt::Key_PageUp, 275}, {Qt::Key_Right, 276},
                          {Qt::Key_Left, 275}, {Qt::Key_PageDown, 250}, {Qt::Key_Home, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(&Slider(), step.key);
        EXPECT_EQ(Slider().value(), step.position) << step.key;
        EXPECT_EQ(Stored(), step.position) << step.key;
    }
    EXPECT_EQ(refreshes_, static_cast<int>(std::size(steps)));
}

TEST_F(EditParametersTest, ADraggedSliderRefreshesAtReleaseUnlessContinuous)
{
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        refreshes_ = 0;
        EditParametersDialog& dialog = Open(kEffectNoise, continuous);
        QCheckBox* box = Child<QCheckBox>(dialog, "continuousUpdate");
        EXPECT_EQ(box->text(), QStringLiteral("Continuous Update (may be slow)"));
        EXPECT_EQ(box->isChecked(), continuous);

        // Marks the thumb as held, so the positions set below count as a drag and not as separate
        // changes.
        Slider().setSliderDown(true);
        for (const int position : {100, 200, 300})
            Slider().setSliderPosition(position);
        EXPECT_EQ(Stored(), 300);  // the value follows the thumb either way
        EXPECT_EQ(refreshes_, continuous ? 3 : 0);
        Slider().setSliderDown(false);
        // Release adds one refresh in both modes: 3 + 1 when continuous, 0 + 1 otherwise.
        EXPECT_EQ(refreshes_, continuous ? 4 : 1);
    }
}

TEST_F(EditParametersTest, DoneKeepsTheContinuousChoice)
{
    for (const bool continuous : {true, false}) {
        // Opens with the opposite choice, so one click on the box yields the wanted one and the
        // stored value has to change in both passes.
        EditParametersDialog& dialog = Open(kEffectNoise, !continuous);
        Child<QCheckBox>(dialog, "continuousUpdate")->click();
        Child<QPushButton>(dialog, "done")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Read back from the tree after Done, through a separate reader, so it is the saved
        // setting that counts and not the state of the box.
        EXPECT_EQ(SettingsReader(tree_).Number(SettingId::FxUpdateAlways), continuous ? 1u : 0u);
    }
}

TEST_F(EditParametersTest, ABoolParameterIsACheckBox)
{
    EditParametersDialog& dialog = Open(kEffectDither);
    QCheckBox* box = Child<QCheckBox>(dialog, "boolValue");
    // The dialog is not shown in this test, so isVisible would be false for any child; isVisibleTo
    // asks whether the child would appear along with the dialog.
    EXPECT_TRUE(box->isVisibleTo(&dialog));
    EXPECT_EQ(box->text(), QStringLiteral("Function"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Slider().isVisibleTo(&dialog));
    // The field only displays the state as a word; the box is the way to change it.
    EXPECT_FALSE(Value().isEnabled());
    EXPECT_EQ(Value().text(), QStringLiteral("FALSE"));

    box->click();
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(Value().text(), QStringLiteral("TRUE"));
    EXPECT_EQ(refreshes_, 1);
}

TEST_F(EditParametersTest, TypedNumbersStayWithinTheRange)
{
    struct Case {
        EffectType type;
        const char* typed;
        double stored;
        int position;
    };
    // Positions are the reverse of the slider formula, taken from the stored value: 5.9 is cut to
    // 5, and (5 - 1) / 7 * 1000 gives 571. Gamma's 2.5 of 10 gives 250.
    const Case cases[] = {
        {kEffectMedian, "100", 8, 1000},
        {kEffectMedian, "-3", 1, 0},
        {kEffectMedian, "5.9", 5, 571},
        {kEffectMedian, "x", 1, 0},  // not a number reads as 0, the bound makes it 1
        {kEffectGamma, "2.5", 2.5, 250},
        {kEffectThreshold, "300", 255, 1000},  // would wrap to 44 in its byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open(c.type);
        // Clearing by program is not counted as an edit; the refreshes below match the typed
        // characters alone.
        Value().clear();
        // Each key is evaluated at once: "100" reads as 1, 10 and 100, which store 1, 8 and 8 and
        // refresh three times.
        QTest::keyClicks(&Value(), QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(Stored(), c.stored);
        EXPECT_EQ(Slider().value(), c.position);
        EXPECT_EQ(Value().text(), QString::fromLatin1(c.typed));  // left as typed until done
        EXPECT_EQ(refreshes_, static_cast<int>(std::string(c.typed).size()));
        refreshes_ = 0;
    }
}

TEST_F(EditParametersTest, AnEmptyRangeDisablesTheSlider)
{
    // A frame of no width leaves Left with 0..0; a descriptor may say so outright too.
    variables_.Set("width", 0);
    effect_ = CreateEffect(kEffectCrop, EffectDescriptor(kEffectCrop), variables_);
    OpenEffect();
    // With minimum equal to maximum no position could stand for a different value, so the slider
    // rests at 0 and is disabled.
    EXPECT_FALSE(Slider().isEnabled());
    EXPECT_EQ(Slider().value(), 0);
    // The text field still accepts keys, but the range 0..0 holds whatever is typed at 0.
    QTest::keyClicks(&Value(), QStringLiteral("50"));
    EXPECT_EQ(Stored(), 0);

    // The three numbers are minimum, maximum and default. The value is 5 while the slider stays at
    // 0, since a position is relative to the minimum.
    effect_ = CreateEffect(1000, "long Level <5,5,5>");
    OpenEffect();
    EXPECT_FALSE(Slider().isEnabled());
    EXPECT_EQ(Slider().value(), 0);
    EXPECT_EQ(Value().text(), QStringLiteral("5"));
}

}  // namespace
}  // namespace stillwave
