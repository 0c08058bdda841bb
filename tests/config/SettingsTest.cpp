#include "config/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/ConfigTree.h"

namespace stillwave {
namespace {

// Looks past the typed readers at the raw entry, where the tests expect kind 1 for numbers and 2
// for texts. A missing entry gives 0xFFFFFFFF, which equals neither, so the comparison fails with
// a message instead of dereferencing null.
std::uint32_t StoredKind(const ConfigTree& tree, const char* key)
{
    const ConfigEntry* entry = tree.FindEntry(tree.FindGroup(kSettingsGroup), key);
    return entry != nullptr ? entry->kind : 0xFFFFFFFFu;
}

TEST(Settings, MissingKeysReadTheirDefaults)
{
    struct NumberCase {
        SettingId id;
        std::uint32_t expected;
    };
    // These are the values read when nothing is stored. They are not the same as the first-run
    // values further down: SenseMotion reads as 500 when missing, but the first run stores 300.
    const NumberCase numbers[] = {
        {SettingId::RunTimes, 0},        {SettingId::Interval, 30},
        {SettingId::JpegQuality, 52},    {SettingId::PreviewFrameRate, 30},
        {SettingId::SenseMotion, 500},   {SettingId::SenseBright, 500},
        {SettingId::SShotWidth, 320},    {SettingId::SShotHeight, 240},
        {SettingId::EmailAuthType, 4},   {SettingId::OnCloseAction, 0},
    };
    // A tree without the group and a tree whose group lacks the keys read alike.
    ConfigTree empty;
    ConfigTree other;
    other.SetNumber(kSettingsGroup, "SomethingElse", 7);
    for (const ConfigTree* tree : {&empty, &other}) {
        const SettingsReader settings(*tree);
        for (const NumberCase& c : numbers)
            EXPECT_EQ(settings.Number(c.id), c.expected) << Settings::Key(c.id);
        // Each kind has its own way of being absent: a text reads as empty, while a binary gives
        // no value at all.
        EXPECT_EQ(settings.Text(SettingId::ImageFileName), "");
        EXPECT_FALSE(settings.Binary(SettingId::PreImgFx).has_value());
        // Number just returned 30 for this same setting, so a default is supplied on reading and
        // does not count as being present.
        EXPECT_FALSE(settings.Has(SettingId::Interval));
    }
}

TEST(Settings, StoredValuesAndTheZeroRule)
{
    struct Case {
        SettingId id;
        std::uint32_t stored;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {SettingId::Interval, 0, 30},      {SettingId::Interval, 45, 45},
        {SettingId::JpegQuality, 0, 52},   {SettingId::JpegQuality, 90, 90},
        {SettingId::SenseMotion, 0, 0},    // only some settings take 0 as their default
        {SettingId::OnCloseAction, 5, 5},  // values past the known ones are kept as stored
        // the encoder's best; older profiles hold up to 255
        {SettingId::JpegQuality, 255, 100}, {SettingId::JpegQuality, 4000, 100},
        {SettingId::SenseMotion, 4000, 4000},  // unbounded: its readers decide
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        tree.SetNumber(kSettingsGroup, Settings::Key(c.id), c.stored);
        EXPECT_EQ(SettingsReader(tree).Number(c.id), c.expected)
            << Settings::Key(c.id) << " = " << c.stored;
    }
}

TEST(Settings, WritersCanStoreWhatAReaderWouldTake)
{
    EXPECT_EQ(SettingsReader::NumberAsRead(SettingId::JpegQuality, 0), 52u);
    EXPECT_EQ(SettingsReader::NumberAsRead(SettingId::JpegQuality, 1), 1u);
    EXPECT_EQ(SettingsReader::NumberAsRead(SettingId::JpegQuality, 256), 100u);
    EXPECT_EQ(SettingsReader::NumberAsRead(SettingId::Interval, 0), 30u);
    EXPECT_EQ(SettingsReader::NumberAsRead(SettingId::SenseBright, 0), 0u);
}

// Flags are written as 0 or 1; a 2 (a hand-edited or foreign profile) shows each key's reading.
TEST(Settings, SwitchesKeepTheReadingOfTheirReaders)
{
    // Names for the second half of each pair below, which says whether a stored 2 counts as on.
    // Stored 0 and 1 read the same for all the switches.
    constexpr bool kOnlyOne = false, kAnyButZero = true;
    const std::pair<SettingId, bool> switches[] = {
        {SettingId::Publishing, kAnyButZero},         {SettingId::PublishCamera, kAnyButZero},
        {SettingId::PublishScreenShot, kAnyButZero},  {SettingId::NonPassiveFtp, kAnyButZero},
        {SettingId::EnableUploadSound, kAnyButZero},  {SettingId::EnableMotionSound, kOnlyOne},
        {SettingId::NoMinimizeToTray, kOnlyOne},      {SettingId::Preview, kOnlyOne},
        {SettingId::DriverActive, kOnlyOne},          {SettingId::FxUpdateAlways, kOnlyOne},
        {SettingId::MotionEnabled, kOnlyOne},         {SettingId::MotionUploadEnabled, kOnlyOne},
        {SettingId::MotionEmailEnabled, kOnlyOne},    {SettingId::CKEnabled, kOnlyOne},
        {SettingId::CKBackgroundEnabled, kOnlyOne},   {SettingId::SShotToDisk, kOnlyOne},
        {SettingId::FixedDrawingOrder, kOnlyOne},     {SettingId::ModemEnable, kOnlyOne},
        {SettingId::ModemHideConnectionDialog, kAnyButZero}, {SettingId::EmailSend, kAnyButZero},
        {SettingId::EmailLogin, kOnlyOne},            {SettingId::EmailAuthDetect, kOnlyOne},
        {SettingId::HTMLEnableBckGrndImage, kAnyButZero},
    };
    for (const auto& [id, twoIsOn] : switches) {
        ConfigTree tree;
        // The reader is created while the tree is still empty and is used again after each write
        // below. It must therefore look the value up at every call; a reader that copied values
        // when constructed would fail here.
        const SettingsReader settings(tree);
        EXPECT_FALSE(settings.Switch(id)) << Settings::Key(id) << " missing";
        for (const std::uint32_t stored : {0u, 1u, 2u}) {
            tree.SetNumber(kSettingsGroup, Settings::Key(id), stored);
            // For a stored 2, Publishing expects true and MotionEnabled expects false; for 0 and 1
            // the flag plays no part.
            const bool on = stored == 1 || (stored == 2 && twoIsOn);
            EXPECT_EQ(settings.Switch(id), on) << Settings::Key(id) << " = " << stored;
        }
    }
}

TEST(Settings, MotionAndPreviewHaveASecondReading)
{
    // The two readings of each key part only at 2, where Switch says off but
    // MotionDetectionKeepsGrabbing and PreviewRecomposesEveryFrame say on. Replacing one call with
    // the other would change how such a profile behaves.
    for (const std::uint32_t stored : {0u, 1u, 2u}) {
        ConfigTree tree;
        tree.SetNumber(kSettingsGroup, "MotionEnabled", stored);
        tree.SetNumber(kSettingsGroup, "Preview", stored);
        const SettingsReader settings(tree);
        EXPECT_EQ(settings.Switch(SettingId::MotionEnabled), stored == 1) << stored;
        EXPECT_EQ(settings.MotionDetectionKeepsGrabbing(), stored != 0) << stored;
        EXPECT_EQ(settings.Switch(SettingId::Preview), stored == 1) << stored;
        EXPECT_EQ(settings.PreviewRecomposesEveryFrame(), stored != 0) << stored;
    }
}

TEST(Settings, ValuesStoredUnderAnotherKindOrSpelling)
{
    ConfigTree tree;
    // A number kept as text is converted when read, so "320" gives 320.
    tree.SetString(kSettingsGroup, "SenseMotion", "320");
    // The conversion does not work the other way: a number under a text setting reads as empty,
    // yet Has still reports the entry because it is there under some kind.
    tree.SetNumber(kSettingsGroup, "ImageFileName", 7);
    tree.SetString("SETTINGS", "jpegquality", "abc");  // no digits: 0, read as the default
    const SettingsReader settings(tree);
    EXPECT_EQ(settings.Number(SettingId::SenseMotion), 320u);
    EXPECT_EQ(settings.Text(SettingId::ImageFileName), "");
    EXPECT_TRUE(settings.Has(SettingId::ImageFileName));
    EXPECT_EQ(settings.Number(SettingId::JpegQuality), 52u);
}

TEST(Settings, EmailDelayHasTwoReadings)
{
    struct Case {
        const char* name;
        bool stored;
        std::uint32_t value;
        std::uint32_t interval;
        std::uint32_t motionSpacing;
    };
    // A missing delay and a stored 0 mean the same, but each reader has its own answer: no
    // interval for one, 3600 seconds of spacing for the other. Once a value such as 120 is stored,
    // both return it.
    const Case cases[] = {
        {"missing", false, 0, 0, 3600},
        {"zero", true, 0, 0, 3600},
        {"set", true, 120, 120, 120},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        if (c.stored)
            tree.SetNumber(kSettingsGroup, "EmailDelay", c.value);
        const SettingsReader settings(tree);
        EXPECT_EQ(settings.EmailIntervalSeconds(), c.interval) << c.name;
        EXPECT_EQ(settings.MotionEmailSpacingSeconds(), c.motionSpacing) << c.name;
    }
}

TEST(Settings, WritersCreateTheGroupAndKeepKindsApart)
{
    ConfigTree tree;
    Settings settings(tree);
    EXPECT_TRUE(settings.SetNumber(SettingId::Interval, 60));
    EXPECT_TRUE(settings.SetText(SettingId::Domain, "ftp.example.org"));
    // The length is given explicitly because the data starts with a zero byte; built from the bare
    // literal, the string would be empty.
    EXPECT_TRUE(settings.SetBinary(SettingId::PreImgFx, std::string("\0\1\2", 3)));
    // The tree started without groups, so the first write had to create this one and the later two
    // had to reuse it.
    EXPECT_EQ(tree.GroupNames(), std::vector<std::string>{"Settings"});

    // A setting accepts only its own kind. A refused write must leave the tree as it was: Interval
    // still reads 60 below, not 61, and VideoFormat gains no empty entry.
    EXPECT_FALSE(settings.SetText(SettingId::Interval, "61"));
    EXPECT_FALSE(settings.SetNumber(SettingId::Domain, 1));
    EXPECT_FALSE(settings.SetBinary(SettingId::VideoFormat, ""));
    EXPECT_FALSE(settings.Has(SettingId::VideoFormat));

    EXPECT_EQ(settings.Number(SettingId::Interval), 60u);
    EXPECT_EQ(StoredKind(tree, "Interval"), 1u);
    EXPECT_EQ(settings.Text(SettingId::Domain), "ftp.example.org");
    EXPECT_EQ(settings.Binary(SettingId::PreImgFx), std::string("\0\1\2", 3));

    // Texts are read as every text setting is: at most 1023 bytes.
    settings.SetText(SettingId::EmailBody, std::string(2000, 'x'));
    EXPECT_EQ(settings.Text(SettingId::EmailBody), std::string(1023, 'x'));
}

TEST(Settings, FirstRunDefaultsOverwriteAndTouchNothingElse)
{
    ConfigTree tree;
    // Seeds the three situations that matter: a default key in another spelling, a default key
    // with an older value, and a key that has no first-run value.
    tree.SetNumber(kSettingsGroup, "interval", 99);
    tree.SetString(kSettingsGroup, "ImageFileName", "old.png");
    tree.SetString(kSettingsGroup, "Domain", "host");
    ASSERT_TRUE(Settings(tree).StoreFirstRunDefaults());

    struct Expected {
        const char* key;
        std::uint32_t kind;
        std::uint32_t number;
        const char* text;
    };
    const Expected expected[] = {
        {"Interval", 1, 30, nullptr},          {"PublishCamera", 1, 1, nullptr},
        {"ImageFileName", 2, 0, "webcam.jpg"}, {"PublishScreenShot", 1, 0, nullptr},
        {"ScreenShotFileName", 2, 0, "sshot.jpg"}, {"RootDirectory", 2, 0, "webcam"},
        {"HtmlRootDirectory", 2, 0, "webcam"}, {"SenseMotion", 1, 300, nullptr},
        {"SenseBright", 1, 1000, nullptr},     {"SShotWidth", 1, 320, nullptr},
        {"SShotHeight", 1, 240, nullptr},      {"EmailSubject", 2, 0, "Orvello Stillwave"},
        {"EmailFilename", 2, 0, "webcam.jpg"}, {"EmailBody", 2, 0, "Motion Detected!"},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(StoredKind(tree, e.key), e.kind) << e.key;
        // Looked up directly because the typed readers show neither the spelling of the name nor
        // the stored block.
        const ConfigEntry* entry = tree.FindEntry(tree.FindGroup(kSettingsGroup), e.key);
        // Must be a fatal check, since the entry is dereferenced next.
        ASSERT_NE(entry, nullptr) << e.key;
        EXPECT_EQ(entry->name, e.key);  // written in the catalogue's spelling
        if (e.text != nullptr) {
            EXPECT_EQ(entry->block, e.text);
        } else {
            // The result of GetNumber is checked as well, because value starts at 0 and a failed
            // read would otherwise pass for PublishScreenShot, whose expected number is 0.
            std::uint32_t value = 0;
            EXPECT_TRUE(tree.GetNumber(kSettingsGroup, e.key, value));
            EXPECT_EQ(value, e.number) << e.key;
        }
    }
    // The 14 defaults plus Domain make 15 entries. Had "interval" stayed beside a new "Interval",
    // there would be 16, so this shows that names match without regard to case.
    EXPECT_EQ(tree.FindGroup(kSettingsGroup)->entries.size(), std::size(expected) + 1);
    EXPECT_EQ(Settings(tree).Text(SettingId::Domain), "host");
    EXPECT_FALSE(Settings(tree).Has(SettingId::RunTimes));
}

}  // namespace
}  // namespace stillwave
