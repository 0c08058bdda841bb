#include "serve/ui/LiveViewPage.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace stillwave {
namespace {

template <typename Widget>
Widget* Child(QWidget& page, const char* name)
{
    auto* widget = page.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// What the page shows as text anywhere, to check a token never appears in it.
QString AllText(QWidget& page)
{
    QString text;
    for (QLineEdit* edit : page.findChildren<QLineEdit*>())
        text += edit->text() + edit->toolTip();
    for (QLabel* label : page.findChildren<QLabel*>())
        text += label->text();
    auto* table = page.findChild<QTableWidget*>();
    for (int row = 0; table && row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            if (table->item(row, column))
                text += table->item(row, column)->text();
    return text;
}

TEST(LiveViewPage, StoresTheServerSettingsAndTokensOnlyWithApply)
{
    ConfigTree tree;
    tree.SetString(kLiveTokensGroup, "old", std::string_view("0123456789abcdef0123456789abcdef"));
    LiveViewPage page(tree);
    EXPECT_FALSE(Child<QCheckBox>(page, "enabled")->isChecked()) << "off by default";
    EXPECT_EQ(Child<QLineEdit>(page, "address")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Child<QSpinBox>(page, "port")->value(), 8088);
    EXPECT_EQ(Child<QSpinBox>(page, "maxFps")->value(), 10);
    EXPECT_EQ(Child<QSpinBox>(page, "maxViewers")->value(), 20);

    int modified = 0;
    QObject::connect(&page, &LiveViewPage::Modified, [&modified] { ++modified; });
    Child<QCheckBox>(page, "enabled")->setChecked(true);
    Child<QLineEdit>(page, "address")->setText(QStringLiteral("0.0.0.0"));
    Child<QSpinBox>(page, "maxFps")->setValue(5);
    Child<QLineEdit>(page, "newLabel")->setText(QStringLiteral("phone"));
    Child<QPushButton>(page, "addToken")->click();
    Child<QLineEdit>(page, "newLabel")->setText(QStringLiteral("a/b"));
    Child<QPushButton>(page, "addToken")->click();  // refused: stays as it was
    Child<QPushButton>(page, "revoke-old")->click();
    EXPECT_GE(modified, 3);
    ASSERT_EQ(page.Tokens().size(), 1u);
    const std::string token = page.Tokens()[0].value;
    EXPECT_TRUE(LiveTokens::LooksLikeToken(token));
    EXPECT_EQ(LiveTokens::Read(tree).size(), 1u) << "nothing stored before Apply";
    EXPECT_EQ(LiveTokens::Read(tree)[0].label, "old");

    EXPECT_FALSE(AllText(page).contains(QString::fromStdString(token)));
    Child<QPushButton>(page, "copy-phone")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), token);

    page.Apply();
    const SettingsReader settings(tree);
    EXPECT_TRUE(settings.Switch(SettingId::LiveServer));
    EXPECT_EQ(settings.Text(SettingId::LiveAddress), "0.0.0.0");
    EXPECT_EQ(settings.Number(SettingId::LiveMaxFps), 5u);
    const std::vector<LiveTokens::Token> stored = LiveTokens::Read(tree);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].label, "phone");
    EXPECT_EQ(stored[0].value, token);
}

}  // namespace
}  // namespace stillwave
