/*
 * These tests drive the dial-up settings page and the connecting window with simulated clicks,
 * using a scripted service in place of a real dialler. The page reads Settings and the list of
 * connections when constructed, and writes the choices back only when Apply is called, so settings
 * must be stored before the page is made. ConnectingWindow instead queues its calls, and their
 * effects appear only after events have been processed. For that reason its tests wait for each
 * result before the next check.
 */
#include "delivery/ui/ConnectingWindow.h"
#include "delivery/ui/DialupSettingsPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <string>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/DialupStandIns.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using test::ScriptedDialupService;

// Finds a child by its object name, so renaming a control in the page or dialog breaks these
// tests. The check is not fatal because ASSERT_NE cannot be used in a function that returns a
// value; a missing child is reported and null is returned.
template <typename Widget>
Widget* Find(const QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// What the page shows for what is stored: the radio button, the selected connection, the
// controls enabled only for dialling, and the box ticked unless the window is hidden.
TEST(DialupSettingsPageTest, LoadsTheStoredChoices)
{
    struct Case {
        const char* what;
        std::optional<std::uint32_t> enable;
        const char* device;  // null: not stored
        std::optional<std::uint32_t> hide;
        bool listable;
        bool dialling;
        int selected;
        bool ticked;
    };
    // A stored connection that is not in the list selects nothing (-1). With enable 2 and hide 7,
    // the first reads as off because only 1 means dialling, while the second reads as on because
    // anything but 0 hides the window, so the box is unticked. When no list can be had, dialling
    // stays chosen although the box is empty.
    const Case cases[] = {
        {"dialling", 1, "Mobile", 0, true, true, 1, true},
        {"LAN, a connection gone, hidden", 0, "Gone", 1, true, false, -1, false},
        {"nothing stored", std::nullopt, nullptr, std::nullopt, true, false, -1, true},
        {"enable 2 is not 1", 2, "Mobile", 7, true, false, 1, false},
        {"no list", 1, "Mobile", 0, false, true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigTree tree;
        Settings settings(tree);
        // An absent value is left out of the tree rather than written as 0, so that the page's
        // handling of missing keys is what gets tested.
        if (c.enable)
            settings.SetNumber(SettingId::ModemEnable, *c.enable);
        if (c.device)
            settings.SetText(SettingId::ModemDevice, c.device);
        if (c.hide)
            settings.SetNumber(SettingId::ModemHideConnectionDialog, *c.hide);
        settings.SetText(SettingId::ModemUsername, "anna");
        settings.SetText(SettingId::ModemPassword, "s3cret");
        ScriptedDialupService::Script script;
        script.connections = {"Office VPN", "Mobile"};
        // The names stay in the script even when listing fails, so an empty box shows that the
        // page respects the failure.
        script.listable = c.listable;
        ScriptedDialupService service(script);
        DialupSettingsPage page(settings, service);

        auto* connection = Find<QComboBox>(page, "connection");
        auto* userName = Find<QLineEdit>(page, "userName");
        auto* password = Find<QLineEdit>(page, "password");
        EXPECT_EQ(Find<QRadioButton>(page, "dial")->isChecked(), c.dialling);
        EXPECT_EQ(Find<QRadioButton>(page, "lan")->isChecked(), !c.dialling);
        EXPECT_EQ(connection->count(), c.listable ? 2 : 0);
        EXPECT_EQ(connection->currentIndex(), c.selected);
        EXPECT_EQ(userName->text(), QStringLiteral("anna"));
        EXPECT_EQ(password->text(), QStringLiteral("s3cret"));
        // The echo mode hides the characters only on screen; text() above still returns the real
        // password.
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The casts give the three pointers one common type, which the braced list needs.
        for (QWidget* control : {static_cast<QWidget*>(connection), static_cast<QWidget*>(userName),
                                 static_cast<QWidget*>(password)})
            EXPECT_EQ(control->isEnabled(), c.dialling);
        EXPECT_EQ(Find<QCheckBox>(page, "showWindow")->isChecked(), c.ticked);
    }
}

TEST(DialupSettingsPageTest, ChoosingDialUpEnablesTheControlsAndApplyStoresTheChoices)
{
    ConfigTree tree;
    Settings settings(tree);
    // This name is not in the list, so the page starts without a selection. The first Apply must
    // then clear the stored name rather than keep it.
    settings.SetText(SettingId::ModemDevice, "Gone");
    ScriptedDialupService::Script script;
    script.connections = {"Office VPN", "Mobile"};
    ScriptedDialupService service(script);
    DialupSettingsPage page(settings, service);
    page.show();
    QSignalSpy modified(&page, &DialupSettingsPage::Modified);

    auto* connection = Find<QComboBox>(page, "connection");
    QTest::mouseClick(Find<QRadioButton>(page, "dial"), Qt::LeftButton);
    EXPECT_TRUE(connection->isEnabled());
    // One click checks one radio button and unchecks the other, yet Modified is emitted only once.
    EXPECT_EQ(modified.count(), 1);

    // Nothing chosen from the list: the connection is stored empty.
    page.Apply(settings);
    EXPECT_EQ(settings.Text(SettingId::ModemDevice), "");
    EXPECT_EQ(settings.Number(SettingId::ModemEnable), 1u);
    // The box starts ticked because nothing is stored, and a ticked box is stored as hide = 0. The
    // setting is the inverse of the box.
    EXPECT_EQ(settings.Number(SettingId::ModemHideConnectionDialog), 0u);

    connection->setCurrentIndex(0);
    Find<QLineEdit>(page, "userName")->setText(QStringLiteral("bob"));
    Find<QLineEdit>(page, "password")->setText(QStringLiteral("pw"));
    QTest::mouseClick(Find<QCheckBox>(page, "showWindow"), Qt::LeftButton);
    // Only one more signal has arrived since the first click, although the connection, user name
    // and password were also changed from code.
    EXPECT_EQ(modified.count(), 2);
    page.Apply(settings);
    EXPECT_EQ(settings.Text(SettingId::ModemDevice), "Office VPN");
    EXPECT_EQ(settings.Text(SettingId::ModemUsername), "bob");
    EXPECT_EQ(settings.Text(SettingId::ModemPassword), "pw");
    EXPECT_EQ(settings.Number(SettingId::ModemHideConnectionDialog), 1u);

    QTest::mouseClick(Find<QRadioButton>(page, "lan"), Qt::LeftButton);
    EXPECT_FALSE(connection->isEnabled());
    page.Apply(settings);
    // Choosing LAN must write a 0, replacing the 1 stored by the earlier Apply.
    EXPECT_EQ(settings.Number(SettingId::ModemEnable), 0u);
}

// The worker's calls reach the dialog through the user-interface thread's queue: a hidden
// window with "Initializing...", shown, given texts, and destroyed. Cancel calls the worker's
// handler and leaves the closing to the worker; without a handler it closes the window.
TEST(ConnectingWindowTest, FollowsTheWorkersCallsAndCancelCallsItsHandler)
{
    ConnectingWindow window;
    int cancels = 0;
    window.Open([&] { ++cancels; });
    // Open only queues the creation, so Dialog() can be null until the event loop has run.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return window.Dialog() != nullptr; }));
    ConnectingDialog* dialog = window.Dialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connecting..."));
    EXPECT_EQ(dialog->Text(), QStringLiteral("Initializing..."));
    EXPECT_FALSE(dialog->isVisible());

    window.Show();
    window.ShowText("Connecting device...");
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return dialog->isVisible(); }));
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return dialog->Text() == QStringLiteral("Connecting device..."); }));

    QTest::mouseClick(Find<QPushButton>(*dialog, "cancel"), Qt::LeftButton);
    // The handler has run by the time the click returns. The dialog must still exist afterwards,
    // since with a handler set only Close removes it.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(window.Dialog(), dialog);

    window.Close();
    // From here on the dialog pointer is dangling, so the checks below fetch a new one from
    // Dialog().
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return window.Dialog() == nullptr; }));
    window.ShowText("Connected...");  // no window: ignored
    // Gives the queued text time to arrive while there is no dialog, so that ignoring it is really
    // exercised.
    test::ProcessEventsFor(20);

    // The same object can be opened again after Close, here with an empty handler.
    window.Open({});
    window.Show();
    ASSERT_TRUE(test::ProcessEventsUntil(
        [&] { return window.Dialog() != nullptr && window.Dialog()->isVisible(); }));
    QTest::mouseClick(Find<QPushButton>(*window.Dialog(), "cancel"), Qt::LeftButton);
    // Without a handler Cancel hides the window at once but does not destroy it, which is why
    // Dialog() can still be dereferenced.
    EXPECT_FALSE(window.Dialog()->isVisible());
}

}  // namespace
}  // namespace stillwave
