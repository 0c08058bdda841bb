#include "delivery/PublisherVariables.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace stillwave {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AsPairs(const NamedValueList& variables)
{
    Pairs pairs;
    for (const auto& entry : variables.Entries())
        pairs.emplace_back(entry.name, entry.ValueText());
    return pairs;
}

TEST(PublisherVariablesTest, SavedEntriesComeFirstThenTheSuppliedOnesInTheirOrder)
{
    ConfigTree tree;
    Settings settings(tree);
    settings.SetNumber(SettingId::Interval, 45);
    settings.SetText(SettingId::ImageFileName, "live.png");
    settings.SetText(SettingId::ScreenShotFileName, "desk.jpg");
    settings.SetText(SettingId::HTMLBckGrndImage, "/pictures/tiles/Slate.jpg");
    settings.SetNumber(SettingId::HTMLEnableBckGrndImage, 1);
    tree.SetString(kHtmlVariablesGroup, "Footer", "(c) me");
    tree.SetString(kHtmlVariablesGroup, "Title", "Harbour");
    tree.SetNumber(kHtmlVariablesGroup, "Count", 7);
    tree.SetString(kHtmlVariablesGroup, "Refresh_Interval", "999");

    const NamedValueList variables = LoadPublisherVariables(tree, {640, 480});
    const Pairs expected = {
        {"Footer", "(c) me"},
        {"Title", "Harbour"},  // saved: not replaced
        {"Count", "7"},
        {"Refresh_Interval", "45"},  // always from the setting, in its saved place
        {"Caption", "Webcam"},
        {"Background_Color", "#FFFFFF"},
        {"Text_Color", "#000000"},
        {"Link_Color", "#0000FF"},
        {"VisitedLink_Color", "#000080"},
        {"ActiveLink_Color", "#A00000"},
        {"Background_Image", "Slate.jpg"},
        {"Image_File", "live.png"},
        {"ScreenShot_File", "desk.jpg"},
        {"Image_Width", "640"},
        {"Window_Width", "680"},
        {"DualWindow_Width", "1340"},
        {"Image_Height", "480"},
        {"Window_Height", "580"},
        {"DualWindow_Height", "1080"},
    };
    EXPECT_EQ(AsPairs(variables), expected);
    EXPECT_EQ(variables.Find("Count")->kind, NamedValueList::Kind::Number);
    EXPECT_EQ(variables.Find("Refresh_Interval")->kind, NamedValueList::Kind::Number);
}

TEST(PublisherVariablesTest, NoVideoWindowGivesTheDefaultSizeAndUnsetFilesAreLeftOut)
{
    ConfigTree tree;
    Settings(tree).SetText(SettingId::HTMLBckGrndImage, "/pictures/Slate.jpg");  // not switched on
    const NamedValueList variables = LoadPublisherVariables(tree, {});
    EXPECT_EQ(variables.Find("Refresh_Interval")->ValueText(), "30");
    EXPECT_EQ(variables.Find("Image_Width")->ValueText(), "320");
    EXPECT_EQ(variables.Find("DualWindow_Width")->ValueText(), "700");
    EXPECT_EQ(variables.Find("Image_Height")->ValueText(), "240");
    EXPECT_EQ(variables.Find("Window_Height")->ValueText(), "340");
    for (const char* absent : {"Background_Image", "Image_File", "ScreenShot_File"})
        EXPECT_EQ(variables.Find(absent), nullptr) << absent;
}

TEST(PublisherVariablesTest, SavingWritesTextsInListOrderAndARemovedColourComesBack)
{
    ConfigTree tree;
    tree.SetString(kHtmlVariablesGroup, "Stale", "gone after saving");
    NamedValueList variables = LoadPublisherVariables(tree, {});
    variables.Remove("Stale");
    ASSERT_TRUE(variables.Remove("Link_Color"));
    variables.SetText("Title", "Harbour");
    ASSERT_TRUE(SavePublisherVariables(tree, variables));

    const ConfigGroup* group = tree.FindGroup(kHtmlVariablesGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->entries.size(), variables.Size());
    for (std::size_t i = 0; i < group->entries.size(); ++i) {
        EXPECT_EQ(group->entries[i].name, variables.Entries()[i].name);
        EXPECT_EQ(group->entries[i].kind, static_cast<std::uint32_t>(ValueKind::String));
    }
    EXPECT_EQ(tree.FindEntry(group, "Refresh_Interval")->block.c_str(), std::string("30"));

    const NamedValueList reloaded = LoadPublisherVariables(tree, {});
    EXPECT_EQ(reloaded.Find("Title")->ValueText(), "Harbour");
    EXPECT_EQ(reloaded.Find("Stale"), nullptr);
    ASSERT_NE(reloaded.Find("Link_Color"), nullptr);
    EXPECT_EQ(reloaded.Find("Link_Color")->ValueText(), "#0000FF");
}

TEST(PublisherVariablesTest, TheFiveFixedNamesInAnyCase)
{
    for (const char* name : {"Refresh_Interval", "Title", "caption", "BACKGROUND_COLOR", "Text_Color"})
        EXPECT_TRUE(IsFixedVariable(name)) << name;
    for (const char* name : {"Link_Color", "Image_File", "Titles", ""})
        EXPECT_FALSE(IsFixedVariable(name)) << name;
}

TEST(PublisherVariablesTest, ColoursAreWrittenAsHashRedGreenBlueAndReadBack)
{
    EXPECT_EQ(ColourText(0x0000FF), "#FF0000");
    EXPECT_EQ(ColourText(0x00A0B0C0), "#C0B0A0");
    EXPECT_EQ(ColourText(0x00000000), "#000000");

    struct Case {
        const char* text;
        std::optional<std::uint32_t> colour;
    };
    const Case cases[] = {
        {"#FF0000", 0x0000FF},
        {"#ff8000", 0x0080FF},
        {"#C0B0A0 and more", 0x00A0B0C0},
        {"#1Z0000", 0x000001},  // a non-digit in a pair is skipped
        {"#FF000", std::nullopt},  // too short
        {"FF00000", std::nullopt},  // no "#"
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadColour(c.text), c.colour) << c.text;
}

TEST(PublisherVariablesTest, WhiteTextGoesOnColoursAveragingHundredOrLess)
{
    EXPECT_TRUE(IsDarkColour(0x0000FF));    // pure red: 85
    EXPECT_TRUE(IsDarkColour(0x00646464));  // 100
    EXPECT_TRUE(IsDarkColour(0x00656464));  // 100.33 in whole numbers
    EXPECT_FALSE(IsDarkColour(0x00656565));  // 101
    EXPECT_FALSE(IsDarkColour(0x00FFFFFF));
}

}  // namespace
}  // namespace stillwave
