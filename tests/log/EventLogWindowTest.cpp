#include "log/ui/EventLogWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "log/EventLog.h"
#include "log/ui/EventLogLayout.h"
#include "platform/UserStore.h"

namespace stillwave {
namespace {

void Drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QRect ScreenArea()
{
    return QGuiApplication::primaryScreen()->geometry();
}

class EventLogWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_.SetNumber("MsgView", "Popup", 1);
        for (const char* key : {"MsgBoxPos_X", "MsgBoxPos_Y", "MsgBoxSize_X", "MsgBoxSize_Y"})
            store_.SetNumber("MsgView", key, 0);
        MakeLog();
    }

    void MakeLog()
    {
        log_ = std::make_unique<EventLog>(store_);
        AttachEventLogWindow(*log_, store_);
    }

    // The window of the current log, found the way a user would: among the top-level windows.
    EventLogWindow* Window() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<EventLogWindow*>(widget))
                return window;
        }
        return nullptr;
    }

    template <typename T>
    T* Child(const char* name) const
    {
        return Window()->findChild<T*>(QString::fromLatin1(name));
    }

    QStringList Titles() const
    {
        QStringList titles;
        auto* list = Child<QTreeWidget>("messages");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            titles << list->topLevelItem(i)->text(0);
        return titles;
    }

    QString Details() const { return Child<QPlainTextEdit>("details")->toPlainText(); }

    UserStore store_;
    std::unique_ptr<EventLog> log_;
};

TEST_F(EventLogWindowTest, NewestRecordOnTopWithItsDetails)
{
    ASSERT_TRUE(log_->Post("FTP", "Unable to connect", "", kSeverityInformation));
    ASSERT_TRUE(log_->Post("Image", "Cannot read file", "/srv/pics/a.jpg", kSeverityWarning));
    Drain();
    ASSERT_NE(Window(), nullptr);
    auto* list = Child<QTreeWidget>("messages");
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Messages"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Time"));
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("Image"), QStringLiteral("FTP")}));
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), log_->Records().back().time);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(Details(), QStringLiteral("\nCannot read file\n\n/srv/pics/a.jpg"));

    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(Details(), QStringLiteral("\nUnable to connect"));
}

TEST_F(EventLogWindowTest, ListFollowsClearRollOverAndStaleNotifications)
{
    ASSERT_TRUE(log_->Post("A", "one", "", kSeverityWarning));
    Drain();
    // Told about these two, but they are cleared before the window hears of them.
    ASSERT_TRUE(log_->Post("B", "two", "", kSeverityWarning));
    ASSERT_TRUE(log_->Post("C", "three", "", kSeverityWarning));
    Child<QPushButton>("clear")->click();
    Drain();
    EXPECT_TRUE(Titles().isEmpty());
    EXPECT_EQ(Details(), QString());

    for (int i = 0; i < 1001; ++i)
        ASSERT_TRUE(log_->Post("Old", "filler", "", kSeverityWarning));
    Drain();
    EXPECT_EQ(Titles().size(), 1001);
    ASSERT_TRUE(log_->Post("New", "after roll-over", "", kSeverityWarning));
    Drain();
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("New")});
    EXPECT_EQ(Details(), QStringLiteral("\nafter roll-over"));
}

TEST_F(EventLogWindowTest, AlertsShowTheWindowOnlyWhenAllowed)
{
    struct Case {
        std::uint32_t severity;
        bool popupChecked;
        bool shown;
    };
    const Case cases[] = {
        {kSeverityWarning, true, false},
        {kSeverityInformation, true, false},
        {kSeverityError, false, false},
        {kSeverityError, true, true},
    };
    ASSERT_TRUE(log_->Post("MainThread", "Application Started", "", kSeverityInformation));
    Drain();
    for (const Case& c : cases) {
        Window()->hide();
        Child<QCheckBox>("popup")->setChecked(c.popupChecked);
        EXPECT_EQ(store_.GetNumber("MsgView", "Popup", -1), c.popupChecked ? 1 : 0);
        ASSERT_TRUE(log_->Post("T", "M", "", c.severity));
        Drain();
        EXPECT_EQ(Window()->isVisible(), c.shown) << "severity " << c.severity;
    }
    EXPECT_TRUE(Window()->windowFlags() & Qt::WindowStaysOnTopHint);

    Window()->close();
    Drain();
    ASSERT_NE(Window(), nullptr) << "closing only hides the window";
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(log_->Records().size(), 5u);
}

TEST_F(EventLogWindowTest, FirstPlacementUsesStoredValuesOnlyWithinTheScreen)
{
    const QRect screen = ScreenArea();
    struct Case {
        int x, y, width, height;
        bool used;
    };
    const Case cases[] = {
        {100, 80, 300, 250, true},
        {0, 80, 300, 250, false},
        {screen.width(), 80, 300, 250, false},
        {100, screen.height(), 300, 250, false},
        {100, 80, 0, 250, false},
    };
    for (const Case& c : cases) {
        store_.SetNumber("MsgView", "MsgBoxPos_X", c.x);
        store_.SetNumber("MsgView", "MsgBoxPos_Y", c.y);
        store_.SetNumber("MsgView", "MsgBoxSize_X", c.width);
        store_.SetNumber("MsgView", "MsgBoxSize_Y", c.height);
        MakeLog();
        ASSERT_TRUE(log_->Post("MainThread", "Application Started", "", kSeverityInformation));
        const QRect placed = Window()->geometry();
        EXPECT_EQ(placed == QRect(c.x, c.y, c.width, c.height), c.used)
            << c.x << "," << c.y << " " << c.width << "x" << c.height;
    }
}

TEST_F(EventLogWindowTest, MoveHalfOffScreenKeepsStoredPosition)
{
    ASSERT_TRUE(log_->Post("MainThread", "Application Started", "", kSeverityInformation));
    Window()->show();
    Window()->move(50, 60);  // the frame's corner, as stored
    Window()->resize(300, 240);
    Drain();
    EXPECT_EQ(store_.GetNumber("MsgView", "MsgBoxPos_X", -1), 50);
    EXPECT_EQ(store_.GetNumber("MsgView", "MsgBoxPos_Y", -1), 60);
    EXPECT_EQ(store_.GetNumber("MsgView", "MsgBoxSize_X", -1), 300);
    EXPECT_EQ(store_.GetNumber("MsgView", "MsgBoxSize_Y", -1), 240);

    Window()->move(ScreenArea().width() - 150, 60);
    Drain();
    Window()->move(70, -100);
    Drain();
    EXPECT_EQ(store_.GetNumber("MsgView", "MsgBoxPos_X", -1), 50);
    EXPECT_EQ(store_.GetNumber("MsgView", "MsgBoxPos_Y", -1), 60);
}

TEST(EventLogLayoutTest, ControlsFollowTheClientSize)
{
    const EventLogLayout big = LayOutEventLog(400, 300, 16);  // upper half ends at y = 128
    EXPECT_EQ(big.details, QRect(5, 5, 315, 123));
    EXPECT_EQ(big.clear, QRect(330, 5, 65, 25));
    EXPECT_EQ(big.save, QRect(330, 32, 65, 25));
    EXPECT_EQ(big.icon, QRect(330, 59, 65, 40));
    EXPECT_TRUE(big.iconVisible);
    EXPECT_EQ(big.list, QRect(5, 130, 390, 145));
    EXPECT_EQ(big.popup, QRect(10, 280, 385, 15));
    EXPECT_EQ(big.messagesColumnWidth, 195);
    EXPECT_EQ(big.timeColumnWidth, 195 - 16 - 5);

    // Upper half ends at y = 88: the icon would get 88 - 59 = 29 pixels, too few to show.
    const EventLogLayout squat = LayOutEventLog(400, 220, 16);
    EXPECT_EQ(squat.icon.height(), 29);
    EXPECT_FALSE(squat.iconVisible);
    // Upper half ends at y = 45: "Save" is cut at it and nothing has a negative size.
    const EventLogLayout tiny = LayOutEventLog(60, 134, 16);
    EXPECT_EQ(tiny.save.height(), 13);
    EXPECT_EQ(tiny.details.width(), 0);
    EXPECT_FALSE(tiny.iconVisible);
}

}  // namespace
}  // namespace stillwave
