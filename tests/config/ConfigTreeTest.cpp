/*
 * Pins down the text format of ConfigTree, the rules of its setters and getters, its file handling
 * and its use from several threads. Most format tests build the expected text from small helpers,
 * then compare it byte for byte with Serialize or feed odd text to Parse and look at the resulting
 * groups and entries. The same example tree and its exact text serve as the known state for merge,
 * failure and file tests, where an unchanged text proves that nothing was touched. File tests work
 * in a temporary folder and also check permissions and the enciphered form against a keystream
 * computed here independently.
 */
#include "config/ConfigTree.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/Md5.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using namespace std::literals;

// The kind is the number before the colon in an entry line. Kind 1 normally carries its value
// after "=#", while kinds 2 and 3 carry an escaped block after "=>".
constexpr std::uint32_t kNumber = 1, kString = 2, kBinary = 3;

// The length is part of the written format: one semicolon and 65 dashes, compared byte for byte.
const std::string kRule = ";" + std::string(65, '-');

// The last line gets its line end too. That matters to Parse, which drops an entry line that the
// data ends in.
std::string Lines(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines)
        text.append(line).append("\r\n");
    return text;
}

// The leading empty line belongs to the header, so it also separates a group from the file header
// or from the entries before it.
std::string GroupHeader(std::string_view name)
{
    return "\r\n" + kRule + "\r\n[" + std::string(name) + "]\r\n" + kRule + "\r\n;\r\n";
}

const std::string kFileHeader = "; Configuration File\r\n;\r\n";

// The tree of the format's reference example and the exact text it is written as.
void FillExample(ConfigTree& tree)
{
    tree.SetNumber("Settings", "Interval", 30);
    tree.SetString("Settings", "ImageFileName", "webcam.jpg");
    // The block is the raw memory of four 32-bit integers, so the expected text assumes a
    // little-endian machine: 330 is 0x14A, stored as 4A 01 00 00 and written "J%01%00%00", since
    // 0x4A is a printable "J".
    const std::int32_t rect[4] = {10, 20, 330, 260};
    tree.SetBinary("Positions", "MainWindow (Window Position)", rect, sizeof rect);
}

const std::string kExampleText =
    kFileHeader + GroupHeader("Settings") +
    Lines({"1:Interval=#30", "2:ImageFileName=>webcam.jpg"}) + GroupHeader("Positions") +
    Lines({"3:MainWindow%20(Window%20Position)=>"
           "%0A%00%00%00%14%00%00%00J%01%00%00%04%01%00%00"});

// A missing group has to stop here: FindEntry takes a null group to mean the unnamed one and would
// search there instead.
const ConfigEntry* Entry(const ConfigTree& tree, std::string_view group, std::string_view name)
{
    const ConfigGroup* found = tree.FindGroup(group);
    return found ? tree.FindEntry(found, name) : nullptr;
}

TEST(ConfigTreeFormatTest, ExampleIsWrittenByteForByteAndReadBack)
{
    ConfigTree tree;
    FillExample(tree);
    EXPECT_EQ(tree.Serialize(), kExampleText);

    ConfigTree read;
    ASSERT_TRUE(read.Parse(kExampleText));
    EXPECT_EQ(read.GroupNames(), (std::vector<std::string>{"Settings", "Positions"}));
    std::uint32_t interval = 0;
    ASSERT_TRUE(read.GetNumber("Settings", "Interval", interval));
    EXPECT_EQ(interval, 30u);
    std::string file;
    ASSERT_TRUE(read.GetString("Settings", "ImageFileName", file));
    EXPECT_EQ(file, "webcam.jpg");
    const ConfigEntry* rect = Entry(read, "Positions", "MainWindow (Window Position)");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->kind, kBinary);
    // The length is given because the block holds zero bytes, at which a plain literal would end.
    EXPECT_EQ(rect->block, std::string("\x0A\0\0\0\x14\0\0\0J\x01\0\0\x04\x01\0\0", 16));
    EXPECT_EQ(read.Serialize(), kExampleText);
}

TEST(ConfigTreeFormatTest, NumbersAfterHashAreReadAsUnsigned)
{
    // Values above the 32-bit range are held at 4294967295, a minus sign wraps the value round,
    // and reading stops at the first byte that is no digit, so "  12xyz" gives 12 and "abc" gives
    // 0.
    struct Case {
        const char* value;
        std::uint32_t expected;
    } const cases[] = {
        {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"", 0},
        {"abc", 0}, {"  12xyz", 12}, {"-1", 4294967295u}, {"+7", 7},
        {"99999999999999999999", 4294967295u},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        tree.Parse("[G]\r\n1:N=#" + std::string(c.value) + "\r\n");
        // A start value that no case expects shows that GetNumber really writes the zeros.
        std::uint32_t value = 12345;
        ASSERT_TRUE(tree.GetNumber("G", "N", value)) << c.value;
        EXPECT_EQ(value, c.expected) << c.value;
    }

    ConfigTree tree;
    tree.SetNumber("G", "N", 0xFFFFFFFFu);  // a stored -1
    EXPECT_EQ(tree.Serialize(), kFileHeader + GroupHeader("G") + Lines({"1:N=#4294967295"}));
}

TEST(ConfigTreeFormatTest, ParseUnsignedFollowsStrtoulOn32Bits)
{
    EXPECT_EQ(ConfigTree::ParseUnsigned(" \t\r\n\v\f42"), 42u);
    // Negated modulo 2^32: 4294967296 - 5 = 4294967291.
    EXPECT_EQ(ConfigTree::ParseUnsigned("-5"), 4294967291u);
    // The digits overflow before the sign is applied, and the held maximum is returned without
    // negation; wrapping it would give 1.
    EXPECT_EQ(ConfigTree::ParseUnsigned("-4294967296"), 4294967295u);
    // A blank between sign and digits means that no number was found, hence 0.
    EXPECT_EQ(ConfigTree::ParseUnsigned("- 5"), 0u);
    EXPECT_EQ(ConfigTree::ParseUnsigned("0004294967295"), 4294967295u);
}

TEST(ConfigTreeFormatTest, EmptyStringIsWrittenWithEmptyBlockAndReadsBackEmpty)
{
    ConfigTree tree;
    ASSERT_TRUE(tree.SetString("G", "S", ""));
    const std::string text = tree.Serialize();
    // The arrow stays even with nothing after it, so the entry reads back as an empty string of
    // the same kind.
    EXPECT_EQ(text, kFileHeader + GroupHeader("G") + Lines({"2:S=>"}));

    ConfigTree read;
    read.Parse(text);
    const ConfigEntry* entry = Entry(read, "G", "S");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, kString);
    EXPECT_EQ(entry->Length(), 0u);
    // Filled beforehand, so the comparison with "" passes only if GetString writes the terminating
    // zero.
    char buffer[8] = "xxxxxxx";
    ASSERT_TRUE(read.GetString("G", "S", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(ConfigTreeFormatTest, SpecialBytesAreEscapedAndReadBack)
{
    // A percent sign is doubled; the other escaped bytes become a percent sign and two capital hex
    // digits. The last case holds characters that mean something elsewhere in the format yet need
    // no escape inside a name or value.
    struct Case {
        std::string raw;
        const char* escaped;
    } const cases[] = {
        {" ", "%20"},   {"=", "%3D"},  {"%", "%%"},   {"\r", "%0D"},  {"\n", "%0A"},
        {"\x01", "%01"}, {"\x7F", "%7F"}, {"\x80", "%80"}, {"\xFF", "%FF"}, {"~!:#>[;", "~!:#>[;"},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        const std::string name = "a" + c.raw + "b";
        // The same bytes go into the name and the value, so both sides of the arrow are tested for
        // the same escaping.
        const std::string value = "x" + c.raw + "y";
        tree.SetBinary("G", name, value.data(), static_cast<std::uint32_t>(value.size()));
        const std::string line =
            std::string("3:a") + c.escaped + "b=>x" + c.escaped + "y";
        const std::string text = tree.Serialize();
        EXPECT_EQ(text, kFileHeader + GroupHeader("G") + Lines({line})) << c.escaped;

        ConfigTree read;
        read.Parse(text);
        const ConfigEntry* entry = Entry(read, "G", name);
        ASSERT_NE(entry, nullptr) << c.escaped;
        EXPECT_EQ(entry->name, name);
        EXPECT_EQ(entry->block, value);
    }
}

TEST(ConfigTreeFormatTest, ZeroBytesSurviveInBlocksAndEndNames)
{
    ConfigTree tree;
    const std::string value("a\0b", 3);
    // Names end at the first zero byte, so "key\0tail" is stored as "key", while the block keeps
    // its zero and writes it as "%00".
    tree.SetBinary("G", std::string_view("key\0tail", 8), value.data(), 3);
    EXPECT_EQ(tree.Serialize(), kFileHeader + GroupHeader("G") + Lines({"3:key=>a%00b"}));

    ConfigTree read;
    read.Parse(tree.Serialize());
    std::string block;
    ASSERT_TRUE(read.GetBinary("G", "key", block));
    EXPECT_EQ(block, value);
}

// Decoding of value texts that no writer produces.
TEST(ConfigTreeFormatTest, UnusualEscapesDecodeDeterministically)
{
    // An escape takes exactly two bytes after the percent sign, in either letter case. A byte that
    // is no hex digit ends the number but is still consumed: "%4G" gives 4 and "%G4" gives 0. In
    // "%%%" the first two make one percent sign and the last stands alone.
    struct Case {
        const char* text;
        // The expected text for "%141" is split into two literals because a hex escape in C++
        // takes as many hex digits as follow, and would swallow the "1".
        std::string block;
    } const cases[] = {
        {"%3d%3D", "=="},
        {"%4G", "\x04"},
        {"%G4", std::string(1, '\0')},
        {"%141", "\x14" "1"},
        {"a%%b", "a%b"},
        {"ab%", "ab%"},          // a lone "%" at the end stays as it is
        {"ab%A", "ab%A"},        // so does one with a single byte after it
        {"%%%", "%%"},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        tree.Parse("[G]\r\n3:K=>" + std::string(c.text) + "\r\n");
        std::string block;
        ASSERT_TRUE(tree.GetBinary("G", "K", block)) << c.text;
        EXPECT_EQ(block, c.block) << c.text;
    }
}

TEST(ConfigTreeFormatTest, AnyLineEndsGiveTheSameTree)
{
    // Replaces only whole CR LF pairs, stepping over the second byte of the pair; the other bytes
    // are copied as they are.
    auto replaced = [](std::string text, std::string_view by) {
        std::string out;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text.compare(at, 2, "\r\n") == 0) {
                out.append(by);
                ++at;
            } else {
                out.push_back(text[at]);
            }
        }
        return out;
    };
    // The third ending also puts empty lines between the real ones, which must not add or end
    // anything.
    for (std::string_view ending : {"\n", "\r", "\n\r\r\n\n"}) {
        ConfigTree tree;
        ASSERT_TRUE(tree.Parse(replaced(kExampleText, ending)));
        EXPECT_EQ(tree.Serialize(), kExampleText);
    }
}

TEST(ConfigTreeFormatTest, AnEntryCutAtTheEndOfTheDataIsNotStored)
{
    // A file that ends inside an entry line was cut short: "1:RunTimes=#" may have been
    // "1:RunTimes=#12", and a bare name may be the start of any entry.
    for (std::string_view last : {"1:N=#17", "1:N=#", "Bare", "1:N", "2:S=>abc", "2:S=>"}) {
        ConfigTree tree;
        // The complete entry before the cut one must survive, which shows that only the unfinished
        // line is dropped and not its group.
        tree.Parse("[G]\r\n1:Kept=#1\r\n" + std::string(last));
        const ConfigGroup* group = tree.FindGroup("G");
        ASSERT_NE(group, nullptr) << last;
        ASSERT_EQ(group->entries.size(), 1u) << last;
        EXPECT_EQ(group->entries.front().name, "Kept") << last;
    }
}

TEST(ConfigTreeFormatTest, DamagedTextFailsWhenAskedAndIsReadAsFarAsPossibleOtherwise)
{
    const struct {
        const char* what;
        // Held as std::string because the case with a zero byte needs the "s" literal; built from
        // a plain literal, the text would end at that zero.
        std::string text;
        bool intact;
    } cases[] = {
        {"the reference example", kExampleText, true},
        {"LF line ends, blanks before lines", "[G]\n  1:N=#1\n\t2:S=>a%20b\n", true},
        {"comments with UTF-8 and tabs", "; caf\xC3\xA9\t\r\n[G]\r\n", true},
        {"only the file header", kFileHeader, true},
        {"no line end after the last line", kExampleText.substr(0, kExampleText.size() - 2), false},
        {"cut inside an escape", "[G]\r\n2:S=>ab%2\r\n", false},
        {"a zero byte", "[G]\r\n1:N=#1\r\n\0\r\n"s, false},
        {"binary before a line", "[G]\r\n\x93\x01" "1:N=#1\r\n", false},
        {"bytes after a value", "[G]\r\n2:S=>abc\x01xyz\r\n", false},
        {"bytes after a number", "[G]\r\n1:N=#12x\r\n", false},
        {"a number without digits", "[G]\r\n1:N=#\r\n", false},
        {"a kind with other bytes", "[G]\r\n1x:N=#1\r\n", false},
        {"a group without its bracket", "[G\r\n1:N=#1\r\n", false},
        {"an entry before any group", "1:N=#1\r\n[G]\r\n", false},
        {"a control byte in a comment", "; a\x01b\r\n", false},
    };
    for (const auto& c : cases) {
        ConfigTree strict;
        // Gives the tree something to lose: when a replacing parse fails, the old content is gone
        // too and the tree is left empty.
        strict.SetNumber("Old", "Value", 1);
        EXPECT_EQ(strict.Parse(c.text, false, ConfigTree::Damage::Fail), c.intact) << c.what;
        if (!c.intact) {
            EXPECT_TRUE(strict.GroupNames().empty()) << c.what;
        }

        // The default treatment of damage reads what it can and still returns true, even for text
        // that yields no entry at all.
        ConfigTree lenient;
        EXPECT_TRUE(lenient.Parse(c.text)) << c.what;
    }
}

TEST(ConfigTreeFileTest, ADamagedFileMergedWhenAskedToFailChangesNothing)
{
    TempDir dir;
    // The Interval line is complete and would change 30 to 60 if it were applied before the cut
    // last line is noticed. A failing merge must therefore find the damage before it touches the
    // tree.
    WriteFile(dir.File("cut.cfg"), "[Settings]\r\n1:Interval=#60\r\n1:Run");
    ConfigTree tree;
    FillExample(tree);
    EXPECT_FALSE(tree.Load(dir.File("cut.cfg"), true, ConfigTree::Damage::Fail));
    EXPECT_EQ(tree.Serialize(), kExampleText);
}

TEST(ConfigTreeFormatTest, DuplicateKeysAndGroupsMergeCaseInsensitively)
{
    ConfigTree tree;
    tree.Parse(Lines({"[Group]", "1:Alpha=#1", "1:Beta=#2", "[Other]", "[GROUP]", "1:ALPHA=#3",
                      "1:Gamma=#4"}));
    // Returning to "[GROUP]" after "[Other]" continues the first group. Unlike an entry, a group
    // keeps its first spelling.
    EXPECT_EQ(tree.GroupNames(), (std::vector<std::string>{"Group", "Other"}));
    const ConfigGroup* group = tree.FindGroup("group");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->entries.size(), 3u);
    EXPECT_EQ(group->entries[0].name, "ALPHA");  // the place of the first, the later spelling
    EXPECT_EQ(group->entries[0].number, 3u);
    EXPECT_EQ(group->entries[1].name, "Beta");
    EXPECT_EQ(group->entries[2].name, "Gamma");
}

TEST(ConfigTreeFormatTest, NamesDifferingOutsideAsciiLettersAreDistinct)
{
    ConfigTree tree;
    tree.SetNumber("G", "\xC4", 1);   // a Latin-1 capital and its small letter
    tree.SetNumber("G", "\xE4", 2);
    tree.SetNumber("G", "[", 3);      // "[" and "{" differ by the case bit, yet are not letters
    tree.SetNumber("G", "{", 4);
    // Folding with the case bit alone would turn these into two pairs and leave only two entries.
    EXPECT_EQ(tree.FindGroup("g")->entries.size(), 4u);
}

TEST(ConfigTreeFormatTest, EntriesBeforeTheFirstGroupNeedTheUnnamedGroup)
{
    const std::string text = Lines({"1:Early=#1", "[G]", "1:Late=#2"});
    ConfigTree fresh;
    fresh.Parse(text);
    // Entries ahead of the first header are dropped without creating a group for them.
    EXPECT_EQ(fresh.GroupNames(), (std::vector<std::string>{"G"}));

    ConfigTree withUnnamed;
    // Asking for the empty name creates the unnamed group. The parse then has to merge, because a
    // replacing one would remove that group before the early entry is read.
    withUnnamed.GetGroup("");
    withUnnamed.Parse(text, true);
    ASSERT_NE(withUnnamed.FindUnnamedGroup(), nullptr);
    // A null group handle makes FindEntry look in the unnamed group.
    EXPECT_NE(withUnnamed.FindEntry(nullptr, "early"), nullptr);

    // A "[]" line makes the unnamed group, which is written without a header.
    ConfigTree bracket;
    bracket.Parse(Lines({"[]", "1:X=#5"}));
    EXPECT_NE(bracket.FindEntry(nullptr, "X"), nullptr);
    EXPECT_EQ(bracket.Serialize(), kFileHeader + Lines({"1:X=#5"}));
}

// Lines a writer never produces but a damaged or hand-edited file may hold.
TEST(ConfigTreeFormatTest, OddLinesAreReadByTheLineRules)
{
    // Leading blanks and unprintable bytes are skipped, but a zero byte ends the line at once. A
    // kind is read only if the line starts with a digit and a colon comes before the equals sign:
    // "a:b" is a whole name, and "1=>a:b" has the name "1". Other bytes between the digits and the
    // colon are ignored, and a kind too large for 32 bits is held at the maximum.
    struct Case {
        std::string_view line;
        const char* name;  // nullptr: no entry is made
        std::uint32_t kind;
        // An unprintable byte ends the name or value it stands in and drops the rest of the line,
        // so "2:N\x01rest=>v" keeps neither "rest" nor "v".
        std::string block;
    } const cases[] = {
        {"\x80\x7F \t1:N=#3", "N", kNumber, ""},
        {"12:N=>v", "N", 12, "v"},
        {"1abc:N", "N", kNumber, ""},
        {"a:b=>v", "a:b", 0, "v"},
        {"1=>a:b", "1", 0, "a:b"},
        {"99999999999:N", "N", 4294967295u, ""},
        {"2:N=>ab\x80" "cd", "N", kString, "ab"},
        {"2:N\x01rest=>v", "N", kString, ""},
        {"=>v", "", 0, "v"},
        {"; comment", nullptr, 0, ""},
        {"\0 1:N=#3"sv, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        ConfigTree tree;
        // Built from the view with its length, so the zero byte in the last case really reaches
        // Parse.
        tree.Parse("[G]\r\n" + std::string(c.line) + "\r\n");
        const ConfigGroup* group = tree.FindGroup("G");
        ASSERT_NE(group, nullptr);
        // Such a line leaves the group in place but empty.
        if (c.name == nullptr) {
            EXPECT_TRUE(group->entries.empty()) << c.line;
            continue;
        }
        const ConfigEntry* entry = tree.FindEntry(group, c.name);
        ASSERT_NE(entry, nullptr) << c.line;
        EXPECT_EQ(entry->kind, c.kind) << c.line;
        EXPECT_EQ(entry->block, c.block) << c.line;
    }
}

TEST(ConfigTreeFormatTest, GroupLinesEndAtBracketOrUnprintableByte)
{
    ConfigTree tree;
    // The first closing bracket ends the name, so "[a]b]" gives "a"; without one, the line end
    // does. Blanks inside are kept, and a name cut at its very first byte becomes the empty one.
    tree.Parse(Lines({"[Open", "[a]b]", "[ spaced ]", "[stop\x01here]", "[\x80x]"}));
    EXPECT_EQ(tree.GroupNames(),
              (std::vector<std::string>{"Open", "a", " spaced ", "stop", ""}));
}

TEST(ConfigTreeFormatTest, NumberWithBlockKeepsItsBlock)
{
    ConfigTree tree;
    tree.Parse(Lines({"[G]", "1:N=>320"}));
    std::uint32_t number = 0;
    ASSERT_TRUE(tree.GetNumber("G", "N", number));
    // With no "=#" part the number is taken from the block's text. Writing keeps the block form,
    // so reading and saving such a file does not rewrite the entry as "=#320".
    EXPECT_EQ(number, 320u);
    EXPECT_EQ(tree.Serialize(), kFileHeader + GroupHeader("G") + Lines({"1:N=>320"}));
}

TEST(ConfigTreeFormatTest, UnknownKindsAreKeptAsRead)
{
    const std::string text = kFileHeader + GroupHeader("G") + Lines({"7:X=>abc", "9:Y", "0:Z"});
    ConfigTree tree;
    tree.Parse(text);
    // Kind 9 gains an empty arrow, while kind 0 without a block is written as the bare name, with
    // neither prefix nor arrow. A line without a prefix is read as kind 0 again.
    EXPECT_EQ(tree.Serialize(),
              kFileHeader + GroupHeader("G") + Lines({"7:X=>abc", "9:Y=>", "Z"}));
}

TEST(ConfigTreeFormatTest, ParseReplacesOrMerges)
{
    ConfigTree tree;
    FillExample(tree);
    // These calls do not ask for a merge, so the example would be lost if the tree were emptied
    // before the input is checked.
    EXPECT_FALSE(tree.Parse(nullptr, 10));
    EXPECT_FALSE(tree.Parse("", 0));
    EXPECT_EQ(tree.Serialize(), kExampleText);  // a refused text changes nothing

    // The different spelling of "interval" must reach the existing entry, and groups the text does
    // not name stay.
    ASSERT_TRUE(tree.Parse(Lines({"[Settings]", "1:interval=#60", "1:New=#1"}), true));
    std::uint32_t value = 0;
    tree.GetNumber("Settings", "Interval", value);
    EXPECT_EQ(value, 60u);
    EXPECT_TRUE(tree.GetNumber("Settings", "New", value));
    EXPECT_NE(Entry(tree, "Positions", "MainWindow (Window Position)"), nullptr);

    ASSERT_TRUE(tree.Parse(Lines({"[Other]"})));
    EXPECT_EQ(tree.GroupNames(), (std::vector<std::string>{"Other"}));
}

TEST(ConfigTreeFormatTest, SerializeCutsTheTextToTheBuffer)
{
    ConfigTree tree;
    FillExample(tree);
    const std::size_t size = kExampleText.size();
    // A null buffer with no capacity asks for the full length, which a caller can use to size its
    // buffer.
    EXPECT_EQ(tree.Serialize(nullptr, 0), size);
    for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, std::size_t{30}, size - 1, size,
                                 size + 4}) {
        // Eight spare bytes keep the check at index "written" inside the buffer even when the
        // whole text fits.
        std::vector<char> buffer(size + 8, '#');
        const std::size_t written = tree.Serialize(buffer.data(), capacity);
        EXPECT_EQ(written, std::min(capacity, size));
        EXPECT_EQ(std::string(buffer.data(), written), kExampleText.substr(0, written));
        // No terminating zero is added, so callers must go by the returned count.
        EXPECT_EQ(buffer[written], '#') << "capacity " << capacity;
    }
}

TEST(ConfigTreeValueTest, SetValueRules)
{
    ConfigTree tree;
    // A null group handle means the unnamed group, which a setter does not create; only GetGroup
    // or a "[]" line has done so in these tests.
    EXPECT_FALSE(tree.SetNumber(nullptr, "N", 1));  // no unnamed group yet
    ConfigGroup* group = tree.GetGroup("G");
    EXPECT_EQ(tree.GetGroup("g"), group);

    // A length without data gives a block of that many zero bytes.
    ASSERT_TRUE(tree.SetValue(group, "Zeros", kBinary, 4, nullptr));
    EXPECT_EQ(tree.FindEntry(group, "zeros")->block, std::string(4, '\0'));
    // Setting an existing name replaces kind and block together: the four zero bytes do not remain
    // behind the empty string.
    ASSERT_TRUE(tree.SetValue(group, "Zeros", kString, 0, nullptr));
    EXPECT_EQ(tree.GetEntrySize("G", "Zeros"), 0u);

    const std::string longName(1500, 'n');
    ASSERT_TRUE(tree.SetNumber(group, longName, 5));
    EXPECT_EQ(group->entries.back().name.size(), ConfigTree::kMaxName);
    std::uint32_t number = 0;
    // The look-up cuts the name to the same limit as the setter did; otherwise the 1500-byte name
    // would no longer match its stored, shorter form.
    EXPECT_TRUE(tree.GetNumber(group, longName, number));
    EXPECT_EQ(number, 5u);

    // Failing setters create nothing, not even their group.
    EXPECT_FALSE(tree.SetString("New", "S", static_cast<const char*>(nullptr)));
    // SetBinary refuses an empty block, although SetValue accepted a length of 0 above.
    EXPECT_FALSE(tree.SetBinary("New", "B", "x", 0));
    EXPECT_FALSE(tree.SetBinary("New", "B", nullptr, 4));
    EXPECT_EQ(tree.FindGroup("New"), nullptr);
}

TEST(ConfigTreeValueTest, GettersCopyByTheirCapacityRules)
{
    ConfigTree tree;
    tree.SetString("G", "File", "webcam.jpg");
    char small[8];
    std::memset(small, '#', sizeof small);
    // The capacity counts the terminating zero, so 5 leaves room for four characters and the byte
    // at index 5 stays untouched.
    ASSERT_TRUE(tree.GetString("G", "File", small, 5));
    EXPECT_STREQ(small, "webc");
    EXPECT_EQ(small[5], '#');
    std::string text;
    // The std::string form follows the same rule and also returns four characters for a capacity
    // of 5.
    ASSERT_TRUE(tree.GetString("G", "File", text, 5));
    EXPECT_EQ(text, "webc");

    const std::array<std::uint8_t, 16> rect = {1, 2, 3, 4, 5, 6, 7, 8,
                                               9, 10, 11, 12, 13, 14, 15, 16};
    tree.SetBinary("G", "Rect", rect.data(), 16);
    std::array<std::uint8_t, 20> buffer;
    buffer.fill(0xAA);
    // A capacity equal to the block's size is enough; the terminating zero is then left out rather
    // than a data byte.
    ASSERT_TRUE(tree.GetBinary("G", "Rect", buffer.data(), 16));
    EXPECT_EQ(0, std::memcmp(buffer.data(), rect.data(), 16));
    EXPECT_EQ(buffer[16], 0xAA);  // exactly 16 bytes
    buffer.fill(0xAA);
    // With room to spare, 17 bytes are written, 16 of data and one zero, and the rest of the
    // buffer keeps its 0xAA.
    ASSERT_TRUE(tree.GetBinary("G", "Rect", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer[16], 0x00);  // the block and its terminating zero
    EXPECT_EQ(buffer[17], 0xAA);
}

TEST(ConfigTreeValueTest, GettersCheckTheKind)
{
    ConfigTree tree;
    tree.SetString("G", "Width", "320");
    tree.SetNumber("G", "Count", 7);
    tree.SetBinary("G", "Blob", "ab", 2);
    // Kind 0 with no block: it reads as the number 0 and as an empty string, but is refused as
    // binary.
    tree.SetValue(tree.GetGroup("G"), "Untyped", 0, 0, nullptr);

    std::uint32_t number = 99;
    // A string entry is converted from its text, so "320" can be read as a number.
    EXPECT_TRUE(tree.GetNumber("G", "Width", number));
    EXPECT_EQ(number, 320u);
    EXPECT_TRUE(tree.GetNumber("G", "Untyped", number));
    EXPECT_EQ(number, 0u);
    // Preset again to show that a failed look-up leaves the caller's variable alone, so a default
    // put there beforehand survives.
    number = 99;
    EXPECT_FALSE(tree.GetNumber("G", "Missing", number));
    EXPECT_FALSE(tree.GetNumber("NoGroup", "Count", number));
    EXPECT_EQ(number, 99u);

    char buffer[8] = "keep";
    // The conversion works one way only: numbers and binary blocks are not given out as strings.
    EXPECT_FALSE(tree.GetString("G", "Count", buffer, sizeof buffer));
    EXPECT_FALSE(tree.GetString("G", "Blob", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
    EXPECT_TRUE(tree.GetString("G", "Untyped", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");

    std::string block = "keep";
    EXPECT_FALSE(tree.GetBinary("G", "Width", block));
    EXPECT_FALSE(tree.GetBinary("G", "Untyped", block));  // no block
    EXPECT_EQ(block, "keep");

    EXPECT_EQ(tree.GetEntrySize("G", "Blob"), 2u);
    EXPECT_EQ(tree.GetEntrySize("G", "Missing"), 0u);
    // The pointer tells a missing entry from an empty one, which GetEntrySize cannot do since it
    // returns 0 for both.
    ASSERT_NE(tree.GetEntryData("G", "blob"), nullptr);
    EXPECT_EQ(*tree.GetEntryData("G", "blob"), "ab");
    EXPECT_EQ(tree.GetEntryData("G", "Missing"), nullptr);
}

TEST(ConfigTreeValueTest, GroupsAreDeletedByHandleOrName)
{
    ConfigTree tree;
    ConfigGroup* first = tree.GetGroup("First");
    tree.GetGroup("Second");
    tree.GetGroup("");
    // Null is refused even though an unnamed group exists at this point; for deletion it does not
    // stand for that group.
    EXPECT_FALSE(tree.DeleteGroup(static_cast<ConfigGroup*>(nullptr)));
    EXPECT_TRUE(tree.DeleteGroup(first));
    // A handle that is already deleted must give false, so DeleteGroup has to look for it among
    // the groups it holds before using it.
    EXPECT_FALSE(tree.DeleteGroup(first));
    EXPECT_TRUE(tree.DeleteGroup("SECOND"));
    EXPECT_FALSE(tree.DeleteGroup("Second"));
    EXPECT_EQ(tree.GroupNames(), (std::vector<std::string>{""}));
    // A default string_view is the empty name, which is how the unnamed group is deleted.
    EXPECT_TRUE(tree.DeleteGroup(std::string_view()));
    EXPECT_TRUE(tree.GroupNames().empty());
}

// Group look-ups go through an index: every way a group comes and goes must keep it right.
TEST(ConfigTreeValueTest, ManyGroupsStayFoundByAnySpellingAsTheyComeAndGo)
{
    constexpr int kGroups = 3000;
    const auto name = [](int i) { return "Element " + std::to_string(i); };
    ConfigTree tree;
    std::vector<ConfigGroup*> handles;
    for (int i = 0; i < kGroups; ++i)
        handles.push_back(tree.GetGroup(name(i)));
    for (int i = 0; i < kGroups; ++i) {
        std::string upper = name(i);
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(tree.FindGroup(upper), handles[i]) << upper;
        // GetGroup must find the existing group under the other spelling; a miss would add a
        // second one and show up in the count below.
        ASSERT_EQ(tree.GetGroup("element " + std::to_string(i)), handles[i]);
    }
    EXPECT_EQ(tree.GroupNames().size(), static_cast<std::size_t>(kGroups));

    // Every third goes, by handle or by name; the rest keep their handles and their order.
    for (int i = 0; i < kGroups; i += 3) {
        // Multiples of three alternate between even and odd, so both forms of deletion are used: 0
        // by name, 3 by handle, 6 by name.
        ASSERT_TRUE(i % 2 ? tree.DeleteGroup(handles[i]) : tree.DeleteGroup(name(i)));
        // Cleared so that the loop below can use one comparison both for deleted groups, which
        // give null, and for kept ones, which give their old handle.
        handles[i] = nullptr;
    }
    for (int i = 0; i < kGroups; ++i)
        ASSERT_EQ(tree.FindGroup(name(i)), handles[i]) << name(i);
    ConfigGroup* again = tree.GetGroup("ELEMENT 0");  // a deleted name comes back at the end
    EXPECT_EQ(tree.GroupNames().back(), "ELEMENT 0");
    EXPECT_EQ(tree.FindGroup(name(0)), again);

    // Bytes that are not ASCII letters never match another byte, whatever their case bit.
    const std::vector<std::string> distinct = {"\xC4", "\xE4", "[", "{", "@", "`", "^", "~"};
    for (const std::string& other : distinct)
        tree.GetGroup(other);
    for (const std::string& other : distinct)
        ASSERT_NE(tree.FindGroup(other), nullptr);
    // 3000 groups less the (3000 + 2) / 3 = 1000 deleted, plus the one that came back and the
    // eight distinct names, make 2009.
    EXPECT_EQ(tree.GroupNames().size(), kGroups - (kGroups + 2) / 3 + 1 + distinct.size());

    // Replacing the content forgets every group; a merge feeds the groups it names.
    tree.Parse(Lines({"[Fresh]", "1:A=#1"}));
    // "Element 1" was not among the deleted ones, since 1 is no multiple of three, so only the
    // replacing parse can have removed it.
    EXPECT_EQ(tree.FindGroup(name(1)), nullptr);
    tree.Parse(Lines({"[FRESH]", "1:B=#2", "[element 1]", "1:C=#3"}), true);
    EXPECT_EQ(tree.GroupNames(), (std::vector<std::string>{"Fresh", "element 1"}));
    EXPECT_EQ(tree.FindGroup("fresh")->entries.size(), 2u);
    // The first two lines take 9 + 8 = 17 bytes, so 20 bytes end in "[Cu", a header without
    // bracket or line end. The failed replacement must leave neither its own groups nor the old
    // ones findable.
    EXPECT_FALSE(tree.Parse(Lines({"[Whole]", "1:A=#1", "[Cut"}).substr(0, 20), false,
                            ConfigTree::Damage::Fail));
    EXPECT_EQ(tree.FindGroup("Whole"), nullptr);
    EXPECT_EQ(tree.FindGroup("Fresh"), nullptr);
    tree.Parse(Lines({"[Fresh]"}));
    tree.Clear();
    EXPECT_EQ(tree.FindGroup("Fresh"), nullptr);
    // After Clear the name must be free to be created again, not found as a leftover in the index.
    EXPECT_NE(tree.GetGroup("Fresh"), nullptr);
}

// A tree of one group per element, as a large overlay file is: building, writing and reading it
// back must not take time that grows with the square of the groups (minutes, at this size).
TEST(ConfigTreeValueTest, ManyGroupsAreBuiltWrittenAndReadWithoutHanging)
{
    constexpr int kGroups = 150000;
    test::Watchdog watchdog(60000, "a tree of 150 000 groups");
    ConfigTree tree;
    // Each number equals the one in the group's name, so a look-up that lands in the wrong group
    // shows as a wrong value below.
    for (int i = 1; i <= kGroups; ++i)
        ASSERT_TRUE(tree.SetNumber("Element " + std::to_string(i), "Type", i));
    // The small "e" sends each look-up through the case-insensitive comparison, the path whose
    // cost matters here.
    for (int i = 1; i <= kGroups; ++i)
        ASSERT_NE(tree.FindGroup("element " + std::to_string(i)), nullptr);
    ConfigTree read;
    ASSERT_TRUE(read.Parse(tree.Serialize()));
    ASSERT_EQ(read.GroupNames().size(), static_cast<std::size_t>(kGroups));
    for (int i : {1, 2, 50000, kGroups}) {
        std::uint32_t type = 0;
        EXPECT_TRUE(read.GetNumber("ELEMENT " + std::to_string(i), "type", type));
        EXPECT_EQ(type, static_cast<std::uint32_t>(i));
    }
}

mode_t PermissionBits(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    // Strips the file type from the mode and keeps the permission bits together with the set-id
    // and sticky bits.
    return info.st_mode & 07777;
}

TEST(ConfigTreeFileTest, LoadOfEmptyOrMissingFileFails)
{
    TempDir dir;
    const std::string empty = dir.File("empty.cfg");
    WriteFile(empty, "");
    for (const std::string& path : {empty, dir.File("missing.cfg")}) {
        ConfigTree replaced;
        FillExample(replaced);
        EXPECT_FALSE(replaced.Load(path));
        // A replacing load that fails still empties the tree and remembers the name, so a later
        // Save without a name has a target. A failed merge changes neither content nor name.
        EXPECT_TRUE(replaced.GroupNames().empty());
        EXPECT_EQ(replaced.FileName(), path);

        ConfigTree merged;
        FillExample(merged);
        EXPECT_FALSE(merged.Load(path, true));
        EXPECT_EQ(merged.Serialize(), kExampleText);
        EXPECT_EQ(merged.FileName(), "");
    }
    ConfigTree tree;
    EXPECT_FALSE(tree.Load(""));
    EXPECT_FALSE(tree.Load(dir.Path()));  // a folder cannot be read as a file
}

TEST(ConfigTreeFileTest, PlainSaveAndLoad)
{
    TempDir dir;
    ConfigTree tree;
    FillExample(tree);
    EXPECT_FALSE(tree.Save());  // no remembered name yet
    ASSERT_TRUE(tree.Save(dir.File("plain.cfg")));
    EXPECT_EQ(ReadFile(dir.File("plain.cfg")), kExampleText);
    // Save does not create missing folders.
    EXPECT_FALSE(tree.Save(dir.File("no/such/folder.cfg")));

    ConfigTree read;
    ASSERT_TRUE(read.Load(dir.File("plain.cfg")));
    EXPECT_EQ(read.FileName(), dir.File("plain.cfg"));
    EXPECT_EQ(read.Serialize(), kExampleText);

    read.SetNumber("Settings", "Interval", 45);
    // The name came from Load. The merge below reads the same file and finds 45, which proves
    // where this went.
    ASSERT_TRUE(read.Save());  // to the remembered name
    ConfigTree merged;
    merged.SetNumber("Mine", "Kept", 1);
    // "Mine" is not in the file and must survive the merge.
    ASSERT_TRUE(merged.Load(dir.File("plain.cfg"), true));
    std::uint32_t value = 0;
    EXPECT_TRUE(merged.GetNumber("Mine", "Kept", value));
    EXPECT_TRUE(merged.GetNumber("Settings", "Interval", value));
    EXPECT_EQ(value, 45u);
}

TEST(ConfigTreeFileTest, SharedFilesFollowTheUmask)
{
    TempDir dir;
    ConfigTree tree;
    FillExample(tree);
    // The mask belongs to the whole process, so it is set to a known value for one save only: 0666
    // without 022 gives 0644.
    const mode_t previous = umask(022);
    const bool saved = tree.Save(dir.File("shared.cfg"), ConfigTree::FileMode::Shared);
    // Restored before the assertion, because a failing ASSERT_TRUE returns from the test and would
    // leave the changed mask to later tests.
    umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(PermissionBits(dir.File("shared.cfg")), 0644u);
}

constexpr char kKey[] = "Stillwave#Prof1le!";

// The keystream written out from its definition: block n is the MD5 chaining state after the
// key has been fed n times, words A to D little-endian.
std::string Keystream(std::string_view key, std::size_t length)
{
    std::string stream;
    // Counting starts at 1, so the first block already has the key fed once. Each pass hashes from
    // the beginning again, which costs more with every block but follows the definition directly.
    for (std::size_t n = 1; stream.size() < length; ++n) {
        Md5 md5;
        for (std::size_t i = 0; i < n; ++i)
            md5.Update(key);
        // Four words of four bytes give 16 bytes per pass, lowest byte first whatever the
        // machine's own byte order.
        for (std::uint32_t word : md5.State()) {
            for (int byte = 0; byte < 4; ++byte)
                stream.push_back(static_cast<char>(word >> (8 * byte)));
        }
    }
    // Whole blocks were appended, so the last one may reach past the requested length.
    stream.resize(length);
    return stream;
}

TEST(ConfigTreeFileTest, EncipheredSaveAndLoad)
{
    TempDir dir;
    const std::string path = dir.File("Default.orp");
    ConfigTree tree;
    tree.SetFileKey(kKey);
    FillExample(tree);
    tree.SetString("Ftp", "Password", "secret words");
    const std::string plain = tree.Serialize();
    ASSERT_TRUE(tree.Save(path, ConfigTree::FileMode::Private));
    EXPECT_EQ(PermissionBits(path), 0600u);

    const std::string disk = ReadFile(path);
    // Enciphering combines byte with byte and adds no header or padding, so the sizes match.
    ASSERT_EQ(disk.size(), plain.size());
    EXPECT_EQ(disk.find("secret"), std::string::npos);
    // An 18-byte key leaves MD5 in its initial state for the first three 16-byte blocks.
    const std::uint8_t initial[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                      0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    for (std::size_t i = 0; i < 48; ++i)
        ASSERT_EQ(static_cast<std::uint8_t>(disk[i] ^ plain[i]), initial[i % 16]) << i;
    // Checks the whole file, including the blocks after the first 48 bytes, where the state really
    // depends on the key.
    const std::string stream = Keystream(kKey, disk.size());
    for (std::size_t i = 0; i < disk.size(); ++i)
        ASSERT_EQ(static_cast<char>(disk[i] ^ plain[i]), stream[i]) << "byte " << i;

    ConfigTree read;
    read.SetFileKey(kKey);
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.Serialize(), plain);

    ConfigTree keyless;
    // Load still returns true without the key, because the default reading accepts damaged text. A
    // caller cannot take that result as proof that the key was right.
    ASSERT_TRUE(keyless.Load(path));
    EXPECT_NE(keyless.Serialize(), plain);
}

TEST(ConfigTreeFileTest, PrivateSaveTightensAReplacedFile)
{
    TempDir dir;
    const std::string path = dir.File("Default.bkp");
    WriteFile(path, "old");
    // Set explicitly so that the file starts out readable by others whatever the process's mask
    // is.
    chmod(path.c_str(), 0644);
    ConfigTree tree;
    FillExample(tree);
    ASSERT_TRUE(tree.Save(path, ConfigTree::FileMode::Private));
    EXPECT_EQ(PermissionBits(path), 0600u);
    // No key was set, so the text is plain: the private mode governs the permissions only and does
    // not encipher.
    EXPECT_EQ(ReadFile(path), kExampleText);
}

TEST(ConfigTreeFileTest, KeyIsKeptByClearAndCutToMaximum)
{
    ConfigTree tree;
    tree.SetFileKey(std::string(2000, 'k'));
    EXPECT_EQ(tree.FileKey().size(), ConfigTree::kMaxName);
    // Clear drops groups and entries but not the key, so a tree can be emptied and refilled and
    // still be saved enciphered.
    tree.Clear();
    EXPECT_EQ(tree.FileKey().size(), ConfigTree::kMaxName);
}

// Writers replace whole values while readers copy them out: a reader must only ever see one
// complete value or the other, and under ThreadSanitizer no access may race.
TEST(ConfigTreeConcurrencyTest, SharedTreeServesWritersAndReaders)
{
    ConfigTree tree;
    // The two values differ in both letter and length, so a mixture, or one value with the other's
    // length, equals neither.
    const std::string valueA(200, 'a');
    const std::string valueB(300, 'b');
    // Both entries exist before a thread starts; otherwise a reader could find nothing and report
    // its empty text as torn.
    tree.SetString("Settings", "Text", valueA);
    tree.SetNumber("Settings", "Number", 1);
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer) {
        // The writer's number is captured by value because the loop variable changes and ends
        // while the thread runs. The objects captured by reference outlive the threads, which are
        // joined below.
        threads.emplace_back([&, writer] {
            for (int i = 0; i < 2000; ++i) {
                // The offset makes the two writers store different values at the same step, so
                // real changes keep happening even when they run side by side.
                tree.SetString("Settings", "Text", (i + writer) % 2 ? valueA : valueB);
                tree.SetNumber("Settings", "Number", static_cast<std::uint32_t>(i % 2 ? 1 : 2));
                // Groups come and go next to the one being read: step 0 creates "Scratch0" and
                // deletes "Scratch2". Readers of "Settings" must not be disturbed by the changing
                // list of groups.
                tree.SetNumber("Scratch" + std::to_string(i % 5), "N", 1);
                tree.DeleteGroup("Scratch" + std::to_string((i + 2) % 5));
            }
        });
    }
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::string text;
                tree.GetString("Settings", "Text", text);
                std::uint32_t number = 0;
                tree.GetNumber("Settings", "Number", number);
                if ((text != valueA && text != valueB) || (number != 1 && number != 2))
                    torn = true;
                // Writing out the whole tree is costly, so it is done at every hundredth step, 20
                // times per reader. "Settings" is never deleted and must be in each text.
                if (i % 100 == 0 && tree.Serialize().find("[Settings]") == std::string::npos)
                    torn = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Checked only after the joins, when no thread can set the flag any more.
    EXPECT_FALSE(torn);
}

}  // namespace
}  // namespace stillwave
