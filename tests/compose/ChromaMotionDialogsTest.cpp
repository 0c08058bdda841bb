#include "capture/CaptureController.h"
#include "compose/MotionDetector.h"
#include "compose/MotionSwitch.h"
#include "compose/ui/ChromaKeyDialog.h"
#include "compose/ui/ChromaMotionEditors.h"
#include "compose/ui/MotionDialog.h"
#include "config/ConfigTree.h"
#include "config/Placement.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QPointer>
#include <QTest>

#include <optional>
#include <string>

namespace stillwave {
namespace {

template <typename T>
T* Find(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

std::optional<WindowRect> StoredRect(const ConfigTree& tree, const char* name)
{
    std::string block;
    if (!tree.GetBinary(kPositionsGroup, WindowPositionKey(name), block))
        return std::nullopt;
    return DecodeWindowRect(block);
}

// Drags the thumb to `value`: the edit follows, the setting waits for the release.
void Drag(QSlider* slider, int value, const std::function<void()>& whileDown)
{
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    whileDown();
    slider->setSliderDown(false);
}

class ChromaKeyDialogTest : public ::testing::Test {
protected:
    ChromaKeyDialogTest() : settings_(tree_)
    {
        ChromaKeyDialog::Askers askers;
        askers.imageFile = [this](QWidget*, const QString& startIn) {
            askedFrom_ = startIn;
            return fileAnswer_;
        };
        askers.color = [this](QWidget*, const QColor& initial) {
            colorAskedFrom_ = initial;
            return colorAnswer_;
        };
        dialog_ = std::make_unique<ChromaKeyDialog>(tree_, [this] { ++recomposed_; }, nullptr,
                                                    askers);
    }

    ConfigTree tree_;
    Settings settings_;
    std::unique_ptr<ChromaKeyDialog> dialog_;
    int recomposed_ = 0;
    QString fileAnswer_;
    QString askedFrom_;
    std::optional<QColor> colorAnswer_;
    QColor colorAskedFrom_;
    test::TempDir dir_;
};

TEST_F(ChromaKeyDialogTest, OpensWithTheStoredSettings)
{
    settings_.SetNumber(SettingId::CKEnabled, 1);
    settings_.SetText(SettingId::CKBackgroundImage, "/pictures/beach.jpg");
    settings_.SetNumber(SettingId::CKKeyColor, 0x00336699);
    settings_.SetNumber(SettingId::CKNegative, 40);
    settings_.SetNumber(SettingId::CKPositive, 7);
    dialog_->Open();

    EXPECT_TRUE(Find<QCheckBox>(*dialog_, "enableChromaKey")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(*dialog_, "backgroundEnabled")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(*dialog_, "backgroundPath")->text(),
              QStringLiteral("/pictures/beach.jpg"));
    EXPECT_EQ(Find<QLabel>(*dialog_, "keyColorSwatch")->palette().color(QPalette::Window),
              QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(Find<QSlider>(*dialog_, "negativeSlider")->value(), 40);
    EXPECT_EQ(Find<QLineEdit>(*dialog_, "negativeEdit")->text(), QStringLiteral("40"));
    EXPECT_EQ(Find<QLineEdit>(*dialog_, "positiveEdit")->text(), QStringLiteral("7"));
    EXPECT_EQ(recomposed_, 0);  // opening changes nothing
}

TEST_F(ChromaKeyDialogTest, CheckBoxesAndColourAreStoredAndRecomposed)
{
    dialog_->Open();
    Find<QCheckBox>(*dialog_, "enableChromaKey")->click();
    EXPECT_EQ(settings_.Number(SettingId::CKEnabled), 1u);
    Find<QCheckBox>(*dialog_, "backgroundEnabled")->click();
    EXPECT_EQ(settings_.Number(SettingId::CKBackgroundEnabled), 1u);
    EXPECT_EQ(recomposed_, 2);

    colorAnswer_ = QColor(10, 200, 30);
    Find<QPushButton>(*dialog_, "keyColor")->click();
    EXPECT_EQ(colorAskedFrom_, QColor(0, 0, 0));
    EXPECT_EQ(settings_.Number(SettingId::CKKeyColor), 0x001EC80Au);
    EXPECT_EQ(Find<QLabel>(*dialog_, "keyColorSwatch")->palette().color(QPalette::Window),
              QColor(10, 200, 30));
    EXPECT_EQ(recomposed_, 3);

    colorAnswer_.reset();  // cancelled
    Find<QPushButton>(*dialog_, "keyColor")->click();
    EXPECT_EQ(settings_.Number(SettingId::CKKeyColor), 0x001EC80Au);
    EXPECT_EQ(recomposed_, 3);
}

TEST_F(ChromaKeyDialogTest, PathIsStoredOnlyWhenEmptyOrNamingAFile)
{
    const std::string file = dir_.File("back.jpg");
    test::WriteFile(file, "x");
    dialog_->Open();
    QLineEdit* path = Find<QLineEdit>(*dialog_, "backgroundPath");

    Retype(path, QString::fromStdString(file));
    EXPECT_EQ(settings_.Text(SettingId::CKBackgroundImage), file);
    const int afterFile = recomposed_;
    EXPECT_GE(afterFile, 1);

    QTest::keyClicks(path, QStringLiteral("x"));  // names no file now
    EXPECT_EQ(settings_.Text(SettingId::CKBackgroundImage), file);
    EXPECT_EQ(recomposed_, afterFile);

    path->selectAll();
    QTest::keyClick(path, Qt::Key_Backspace);
    EXPECT_EQ(settings_.Text(SettingId::CKBackgroundImage), "");
    EXPECT_EQ(recomposed_, afterFile + 1);

    fileAnswer_ = QString::fromStdString(dir_.File("chosen.png"));
    Retype(path, QString::fromStdString(dir_.Path()));
    const int beforeBrowse = recomposed_;
    Find<QPushButton>(*dialog_, "browseBackground")->click();
    EXPECT_EQ(askedFrom_, QString::fromStdString(dir_.Path()));
    EXPECT_EQ(path->text(), fileAnswer_);
    EXPECT_EQ(settings_.Text(SettingId::CKBackgroundImage), dir_.File("chosen.png"));
    EXPECT_EQ(recomposed_, beforeBrowse + 1);
}

TEST_F(ChromaKeyDialogTest, ToleranceSlidersFollowTheKeysAndStoreAtTheEndOfAMove)
{
    dialog_->Open();
    QSlider* slider = Find<QSlider>(*dialog_, "positiveSlider");
    QLineEdit* edit = Find<QLineEdit>(*dialog_, "positiveEdit");
    slider->setFocus();

    const struct {
        Qt::Key key;
        std::uint32_t stored;
    } moves[] = {{Qt::Key_End, 100}, {Qt::Key_Right, 101}, {Qt::Key_PageUp, 111},
                 {Qt::Key_Left, 110}, {Qt::Key_PageDown, 100}, {Qt::Key_Home, 0}};
    int expectedRecomposes = 0;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.stored);
        QTest::keyClick(slider, move.key);
        EXPECT_EQ(settings_.Number(SettingId::CKPositive), move.stored);
        EXPECT_EQ(edit->text(), QString::number(move.stored));
        EXPECT_EQ(recomposed_, ++expectedRecomposes);
    }

    Drag(slider, 60, [&] {
        EXPECT_EQ(edit->text(), QStringLiteral("60"));
        EXPECT_EQ(settings_.Number(SettingId::CKPositive), 0u);
        EXPECT_EQ(recomposed_, expectedRecomposes);
    });
    EXPECT_EQ(settings_.Number(SettingId::CKPositive), 60u);
    EXPECT_EQ(recomposed_, expectedRecomposes + 1);
}

TEST_F(ChromaKeyDialogTest, TypedToleranceMovesTheSliderAndIsStored)
{
    dialog_->Open();
    QSlider* slider = Find<QSlider>(*dialog_, "negativeSlider");
    QLineEdit* edit = Find<QLineEdit>(*dialog_, "negativeEdit");

    Retype(edit, QStringLiteral("42"));
    EXPECT_EQ(slider->value(), 42);
    EXPECT_EQ(settings_.Number(SettingId::CKNegative), 42u);
    EXPECT_EQ(edit->text(), QStringLiteral("42"));

    Retype(edit, QStringLiteral("300"));  // beyond the range: held to 255
    EXPECT_EQ(slider->value(), 255);
    EXPECT_EQ(settings_.Number(SettingId::CKNegative), 255u);
    EXPECT_EQ(edit->text(), QStringLiteral("300"));  // what was typed stays for editing
    EXPECT_GT(recomposed_, 0);
}

TEST_F(ChromaKeyDialogTest, DoneKeepsThePlaceForTheNextOpening)
{
    dialog_->Open();
    dialog_->setGeometry(30, 40, 460, 320);
    Find<QPushButton>(*dialog_, "done")->click();
    EXPECT_FALSE(dialog_->isVisible());
    const std::optional<WindowRect> stored = StoredRect(tree_, kChromaKeyPlacement);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, (WindowRect{30, 40, 490, 360}));

    dialog_->move(200, 200);
    dialog_->Open();
    EXPECT_EQ(dialog_->geometry(), QRect(30, 40, 460, 320));
}

class MotionDialogTest : public ::testing::Test {
protected:
    MotionDialogTest()
        : log_(store_),
          settings_(tree_),
          capture_(tree_, log_),
          detector_(tree_),
          switch_(tree_, capture_, detector_),
          dialog_(tree_, detector_, switch_, [this] { ++emailSettings_; })
    {
    }

    UserStore store_;
    EventLog log_;
    ConfigTree tree_;
    Settings settings_;
    CaptureController capture_;
    MotionDetector detector_;
    MotionSwitch switch_;
    MotionDialog dialog_;
    int emailSettings_ = 0;
};

TEST_F(MotionDialogTest, ShowsTheMetersLiveOnlyWhileOpen)
{
    QProgressBar* motion = Find<QProgressBar>(dialog_, "motionMeter");
    QProgressBar* brightness = Find<QProgressBar>(dialog_, "brightnessMeter");
    detector_.SetMotionMeters(300, 300);
    EXPECT_EQ(motion->value(), 0);

    dialog_.Open();
    EXPECT_EQ(motion->value(), 0);
    detector_.SetMotionMeters(1500, 250);
    EXPECT_EQ(brightness->value(), 1000);
    EXPECT_EQ(motion->value(), 250);

    Find<QPushButton>(dialog_, "done")->click();
    detector_.SetMotionMeters(10, 20);
    EXPECT_EQ(motion->value(), 250);
    EXPECT_TRUE(StoredRect(tree_, kMotionPlacement).has_value());
}

TEST_F(MotionDialogTest, ControlsLoadAndStoreTheirSettings)
{
    settings_.SetNumber(SettingId::SenseMotion, 300);
    settings_.SetNumber(SettingId::SenseBright, 1000);
    settings_.SetNumber(SettingId::MotionEmailEnabled, 1);
    dialog_.Open();
    QSlider* motion = Find<QSlider>(dialog_, "motionSensitivity");
    EXPECT_EQ(motion->value(), 300);
    EXPECT_EQ(Find<QSlider>(dialog_, "brightnessSensitivity")->value(), 1000);
    EXPECT_TRUE(Find<QCheckBox>(dialog_, "emailOnMotion")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(dialog_, "uploadOnMotion")->isChecked());

    Find<QCheckBox>(dialog_, "uploadOnMotion")->click();
    Find<QCheckBox>(dialog_, "emailOnMotion")->click();
    EXPECT_EQ(settings_.Number(SettingId::MotionUploadEnabled), 1u);
    EXPECT_EQ(settings_.Number(SettingId::MotionEmailEnabled), 0u);
    Find<QPushButton>(dialog_, "emailSettings")->click();
    EXPECT_EQ(emailSettings_, 1);

    motion->setFocus();
    QTest::keyClick(motion, Qt::Key_End);
    EXPECT_EQ(settings_.Number(SettingId::SenseMotion), 100u);
    QTest::keyClick(motion, Qt::Key_PageUp);
    EXPECT_EQ(settings_.Number(SettingId::SenseMotion), 110u);
    Drag(motion, 700, [&] { EXPECT_EQ(settings_.Number(SettingId::SenseMotion), 110u); });
    EXPECT_EQ(settings_.Number(SettingId::SenseMotion), 700u);
}

TEST_F(MotionDialogTest, EnableBoxAndToolBarCommandStayInStep)
{
    dialog_.Open();
    QCheckBox* enable = Find<QCheckBox>(dialog_, "enableMotion");
    enable->click();
    EXPECT_EQ(settings_.Number(SettingId::MotionEnabled), 1u);

    switch_.Toggle();  // the tool bar button
    EXPECT_FALSE(enable->isChecked());
    EXPECT_EQ(settings_.Number(SettingId::MotionEnabled), 0u);
    switch_.Toggle();
    EXPECT_TRUE(enable->isChecked());
}

TEST(ChromaMotionEditors, EachCommandShowsItsOneEditorAndRecomposesThroughTheHook)
{
    UserStore store;
    EventLog log(store);
    ConfigTree tree;
    CaptureController capture(tree, log);
    QWidget owner;
    MotionDetection detection(tree, capture);
    auto editors = std::make_unique<ChromaMotionEditors>(tree, capture, detection);
    int recomposed = 0;
    editors->SetRecompose([&] { ++recomposed; });

    editors->ShowChromaKey(&owner);
    ChromaKeyDialog* chroma = editors->ChromaKeyEditor();
    ASSERT_NE(chroma, nullptr);
    chroma->hide();
    editors->ShowChromaKey(&owner);
    EXPECT_EQ(editors->ChromaKeyEditor(), chroma);
    EXPECT_TRUE(chroma->isVisible());
    Find<QCheckBox>(*chroma, "enableChromaKey")->click();
    EXPECT_EQ(recomposed, 1);

    editors->ShowMotion(&owner);
    QPointer<MotionDialog> motion = editors->MotionEditor();
    ASSERT_FALSE(motion.isNull());
    EXPECT_FALSE(Find<QPushButton>(*motion, "emailSettings")->isEnabled());  // none wired yet
    editors->ToggleMotion();
    EXPECT_TRUE(Find<QCheckBox>(*motion, "enableMotion")->isChecked());

    editors.reset();  // the editors go with it, not later with their parent
    EXPECT_TRUE(motion.isNull());
}

}  // namespace
}  // namespace stillwave
