#include "overlay/ElementEdits.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

namespace stillwave {
namespace {

TEST(ElementEditsTest, TypedNumbersReadLikeTheOldConversionAndStayInTheirFields)
{
    struct Case {
        const char* typed;
        std::int64_t read;
    };
    const Case cases[] = {
        {"250", 250},  {" -12x", -12}, {"+7", 7},   {"abc", 0}, {"", 0},
        {"12.9", 12},  {"99999999999999999999999", INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDecimal(c.typed), c.read) << c.typed;

    bool clamped = false;
    EXPECT_EQ(BoundTo(ReadDecimal("250"), -kMaxShadow, kMaxShadow, &clamped), 200);
    EXPECT_TRUE(clamped);
    EXPECT_EQ(BoundTo(ReadDecimal("-9999999999"), INT32_MIN, INT32_MAX, &clamped), INT32_MIN)
        << "a rotation beyond 32 bits is held to the field, not wrapped";
    EXPECT_EQ(BoundTo(-5, -kMaxShadow, kMaxShadow, &clamped), -5);
    EXPECT_FALSE(clamped);
}

TEST(ElementEditsTest, TranslucencyIsTruncatedHundredthsAndAnythingOutsideIsInvisible)
{
    struct Case {
        const char* typed;
        std::uint32_t stored;
        bool clamped;
    };
    const Case cases[] = {
        {"12.345", 1234, false}, {"100", 10000, false}, {"150", 10000, true},
        {"-5", 10000, true},     {"junk", 0, false},    {"inf", 10000, true},
        {"nan", 10000, true},    {"0.009", 0, false},
    };
    for (const Case& c : cases) {
        bool clamped = !c.clamped;
        EXPECT_EQ(ReadTranslucency(c.typed, &clamped), c.stored) << c.typed;
        EXPECT_EQ(clamped, c.clamped) << c.typed;
    }
    EXPECT_EQ(FormatTranslucency(10000), "100.00");
    EXPECT_EQ(FormatTranslucency(1234), "12.34");
}

TEST(ElementEditsTest, LongTextsAreCutBeforeAnIncompleteCharacter)
{
    std::string text(TextField::kSize - 2, 'a');
    text += "\xC3\xA9\xC3\xA9";  // the first "é" straddles the last byte of the field
    const std::string_view cut = CutToField(text);
    EXPECT_EQ(cut.size(), TextField::kSize - 2);
    EXPECT_EQ(CutToField("short"), "short");
}

TEST(ElementEditsTest, CentringRulesAndDateStyles)
{
    using namespace text_format;
    EXPECT_EQ(ApplyCentringRules(FLAG_MULTILINE_CENTER), FLAG_MULTILINE_CENTER | DT_NOCLIP);
    EXPECT_EQ(ApplyCentringRules(FLAG_ESCAPEMENT_CENTER | DT_NOCLIP), DT_NOCLIP);

    OverlayElement date;
    date.F1 = overlay_option::DATE_SHORT_NAMES | overlay_option::DATE_CALENDAR |
              overlay_option::OPT_GMT;
    const auto styles = DateStyles();
    ASSERT_EQ(styles.size(), 7u);
    ApplyDateStyle(date, styles[6]);
    EXPECT_EQ(date.F1, overlay_option::DATE_INTERNET | overlay_option::DATE_CALENDAR |
                           overlay_option::OPT_GMT);
    EXPECT_EQ(date.Extra.View(), ".");
    ApplyDateStyle(date, styles[1]);
    EXPECT_EQ(date.Extra.View(), ",  ");
    EXPECT_EQ(DateStyleIndex(date.F1), 1u);
    EXPECT_EQ(DateStyleIndex(overlay_option::DATE_CALENDAR), std::nullopt);
}

TEST(ElementEditsTest, PictureListFollowsDataAndAChoiceReplacesOnlyTheFileName)
{
    test::TempDir dir;
    for (const char* name : {"b.PNG", "a.jpg", "notes.txt"}) {
        QFile file(QString::fromStdString(dir.File(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::string png = dir.File("b.PNG");

    PictureFolder fromFile = ListPictureFolder(png, "/nowhere");
    EXPECT_EQ(fromFile.folder, dir.Path());
    EXPECT_EQ(fromFile.files, (std::vector<std::string>{"a.jpg", "b.PNG"}));
    EXPECT_EQ(fromFile.selected, 1u);
    EXPECT_EQ(ListPictureFolder(dir.Path(), "/nowhere").selected, std::nullopt);
    EXPECT_EQ(ListPictureFolder("", dir.Path()).files.size(), 2u) << "empty Data: program folder";

    EXPECT_EQ(DataForChosenPicture(png, "a.jpg"), dir.File("a.jpg"));
    EXPECT_EQ(DataForChosenPicture(dir.Path(), "a.jpg"), dir.File("a.jpg"));
    EXPECT_EQ(DataForChosenPicture(png, "B.png"), std::nullopt) << "the same file, any case";
    EXPECT_EQ(DataForChosenPicture(dir.File("gone.png"), "a.jpg"), std::nullopt);
}

}  // namespace
}  // namespace stillwave
