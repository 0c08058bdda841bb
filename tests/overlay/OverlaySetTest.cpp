/*
 * Exercises overlay elements and the sets that hold them: the byte layout of a single element, the
 * stacking order, hit testing and rescaling, and the way sets travel to and from configuration
 * files. Tests of memory behaviour build an OverlaySet directly, while the file tests share a
 * fixture with a temporary folder and often reread a saved file as a ConfigTree, so that the
 * written text is checked apart from the loader. Small helpers turn a set into a list of types or
 * pointers, which lets one comparison check both content and order. The last parts cover the
 * fallback between the current and backup files, the element bound, the content digest and the
 * defaults of each element kind.
 */
#include "overlay/OverlaySet.h"

#include "config/ConfigTree.h"
#include "effects/EffectCatalogue.h"
#include "effects/EffectChain.h"
#include "overlay/DefaultOverlayFiles.h"
#include "overlay/OverlayDefaults.h"
#include "overlay/OverlayFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace stillwave {
namespace {

using test::TempDir;

// Builds the value byte by byte, lowest byte first, so the result does not depend on the byte
// order or alignment rules of the machine running the test. Bytes 0x44 0x33 0x22 0x11 give
// 0x11223344. The offset is not checked: offset + 3 must lie inside the record.
std::uint32_t U32At(const OverlayElement::Record& record, std::size_t offset)
{
    // Each byte is widened to unsigned 32 bits before its shift; a byte promoted to int and
    // shifted by 24 could run into the sign bit.
    return std::uint32_t{record[offset]} | std::uint32_t{record[offset + 1]} << 8 |
           std::uint32_t{record[offset + 2]} << 16 | std::uint32_t{record[offset + 3]} << 24;
}

// Lists the types in stacking order, lowest first, so a comparison notices a missing, extra or
// misplaced element.
std::vector<std::uint32_t> Types(const OverlaySet& set)
{
    std::vector<std::uint32_t> types;
    for (const auto& element : set.Elements())
        types.push_back(element->Type);
    return types;
}

// Compares elements by identity rather than by value, which tells a copy from its source. The
// pointers own nothing and are good only while the set still holds the elements.
std::vector<const OverlayElement*> Order(const OverlaySet& set)
{
    std::vector<const OverlayElement*> order;
    for (const auto& element : set.Elements())
        order.push_back(element.get());
    return order;
}

// Leaving out the scale gives an empty Scale, which the set treats as an element that has not been
// drawn yet. The set keeps ownership of the returned element.
OverlayElement* AddBox(OverlaySet& set, std::uint32_t type, Rect box, Rect scale = {})
{
    OverlayElement* element = set.Add();
    element->Type = type;
    element->rect = box;
    element->Scale = scale;
    return element;
}

// An element with a distinct value in every stored field.
void FillEveryField(OverlayElement& element)
{
    element.Type = 0x11223344;
    element.F1 = 0x55667788;
    // A negative edge and the largest 32-bit value show whether signs and full width survive being
    // stored.
    element.rect = Rect{-1, 2, 300, 0x7FFFFFFF};
    element.Extra.Set("-");
    element.Data.Set("Hello\nworld");
    element.Font.height = -13;
    element.Font.width = 7;
    element.Font.escapement = 900;
    element.Font.orientation = 450;
    element.Font.weight = 700;
    // The one-byte font fields get the consecutive values 1 to 8, so two swapped bytes would show
    // up in the packed words of the record.
    element.Font.italic = 1;
    element.Font.underline = 2;
    element.Font.strikeOut = 3;
    element.Font.charSet = 4;
    element.Font.outPrecision = 5;
    element.Font.clipPrecision = 6;
    element.Font.quality = 7;
    element.Font.pitchAndFamily = 8;
    element.Font.SetFaceName("Arial");
    element.TransparentColor = 0x00ABCDEF;
    element.Color = 0x00FFFFFF;
    element.BackgroundColor = 0x00C0C0C0;
    element.Flags = 0x300125;
    element.Translucency = 7500;
    element.ChromaPositive = 12;
    element.ChromaNegative = -34;
    element.Shadow = -200;
    element.Scale = Rect{0, 0, 640, 480};
}

// Pins the record layout by absolute offsets. The three 1024-byte texts start at 24, 1048 and
// 2072, and the 60-byte font at 3096 ends where the colours begin, at 3156. A field that is moved
// or resized fails here.
TEST(OverlayElementTest, RecordPutsEachFieldAtItsOffset)
{
    OverlayElement element;
    FillEveryField(element);
    // These three are not set by FillEveryField. The file name and the F1 value must appear in the
    // record, at 2072 and 3212, while the chain must leave the words around them zero.
    element.loadedFile.Set("/pictures/a.png");
    element.F1AtLastLoad = 0xCAFE;
    element.chain = std::make_unique<EffectChain>();
    const OverlayElement::Record record = element.ToRecord();

    // Negative numbers are expected as their 32-bit patterns: a height of -13 is 0xFFFFFFF3 and a
    // shadow of -200 is 0xFFFFFF38. Single bytes share a word, lowest first, so italic 1,
    // underline 2, strikeOut 3 and charSet 4 read as 0x04030201 at 3116.
    const struct {
        std::size_t offset;
        std::uint32_t value;
    } words[] = {
        {0, 0x11223344},     {4, 0x55667788},     {8, 0xFFFFFFFF},     {12, 2},
        {16, 300},           {20, 0x7FFFFFFF},    {3096, 0xFFFFFFF3},  {3100, 7},
        {3104, 900},         {3108, 450},         {3112, 700},         {3116, 0x04030201},
        {3120, 0x08070605},  {3156, 0x00ABCDEF},  {3160, 0x00FFFFFF},  {3164, 0x00C0C0C0},
        {3168, 0x300125},    {3172, 7500},        {3176, 12},          {3180, 0xFFFFFFDE},
        {3184, 0xFFFFFF38},  {3188, 0},           {3192, 0},           {3196, 640},
        {3200, 480},         {3204, 0},           {3208, 0},           {3212, 0xCAFE},
        {3216, 0},           {3220, 0},
    };
    for (const auto& word : words)
        EXPECT_EQ(U32At(record, word.offset), word.value) << "offset " << word.offset;

    // The face name sits 28 bytes into the font, hence 3096 + 28 = 3124. Comparing as C strings
    // also requires a terminator after each text.
    const struct {
        std::size_t offset;
        const char* text;
    } texts[] = {{24, "-"}, {1048, "Hello\nworld"}, {2072, "/pictures/a.png"}, {3124, "Arial"}};
    for (const auto& text : texts) {
        const char* at = reinterpret_cast<const char*>(record.data() + text.offset);
        EXPECT_STREQ(at, text.text) << "offset " << text.offset;
    }

    OverlayElement copy;
    copy.FromRecord(record);
    // Going through a record and back must reproduce it byte for byte, apart from the loaded file
    // name. The value 0xCAFE at 3212 is therefore expected to come back.
    EXPECT_EQ(copy.ToRecord(), [&] {
        auto expected = record;
        std::memset(expected.data() + 2072, 0, TextField::kSize);  // not taken from a record
        return expected;
    }());
    EXPECT_EQ(copy.chain, nullptr);
    EXPECT_EQ(copy.picture, nullptr);
}

TEST(OverlayElementTest, UnterminatedTextsAreReadWithinTheirFields)
{
    OverlayElement::Record record{};
    // Fills all 1024 bytes and leaves no terminator. Extra is directly followed by Data in the
    // record, so a read that ran past the field would return 'e's with 'd's behind them.
    std::memset(record.data() + 24, 'e', TextField::kSize);
    std::memset(record.data() + 1048, 'd', TextField::kSize);
    // The face name takes the 32 bytes from 3124 to 3155, again with no terminator inside.
    std::memset(record.data() + 3096 + 28, 'F', FontRecord::kFaceNameSize);
    OverlayElement element;
    element.FromRecord(record);
    EXPECT_EQ(element.Extra.View(), std::string(TextField::kSize, 'e'));
    EXPECT_EQ(element.Data.View(), std::string(TextField::kSize, 'd'));
    EXPECT_EQ(element.Font.FaceName(), std::string(FontRecord::kFaceNameSize, 'F'));

    // Setters always leave a terminator.
    element.Data.Set(std::string(5000, 'x'));
    // Of 5000 characters 1023 remain, which leaves the last byte of the field for the terminator;
    // below, 40 characters of a face name become 31 in the same way.
    EXPECT_EQ(element.Data.View().size(), TextField::kSize - 1);
    element.Font.SetFaceName(std::string(40, 'y'));
    EXPECT_EQ(element.Font.FaceName().size(), FontRecord::kFaceNameSize - 1);

    // Saved texts keep at most 1023 bytes, and the oversized face name survives as its 32 bytes.
    TempDir dir;
    // This part starts from the raw record again, not from the element whose texts were shortened
    // by the setters.
    OverlaySet set;
    OverlayElement* added = set.Add(record);
    added->Type = 1;
    // The zeroed record has an empty box, and an element without a visible area is dropped on
    // saving.
    added->rect = Rect{0, 0, 100, 100};
    ASSERT_TRUE(set.SaveFile(dir.File("texts.oro")));
    OverlaySet loaded;
    ASSERT_TRUE(loaded.LoadFile(dir.File("texts.oro")));
    ASSERT_EQ(loaded.Count(), 1u);
    const OverlayElement& back = *loaded.Elements().front();
    EXPECT_EQ(back.Extra.View(), std::string(TextField::kSize - 1, 'e'));
    EXPECT_EQ(back.Data.View(), std::string(TextField::kSize - 1, 'd'));
    // The font is saved as a binary block, not as text, which is why its name does not lose the
    // last byte as Extra and Data do.
    EXPECT_EQ(back.Font.FaceName(), std::string(FontRecord::kFaceNameSize, 'F'));
}

// A copy takes the stored fields but not what the source holds at run time. Sharing or carrying
// over the chain or the loaded file name would make the copy claim something it has not loaded
// itself.
TEST(OverlaySetTest, AddedCopyOwnsNoPictureChainOrLoadedFile)
{
    OverlaySet set;
    OverlayElement* source = set.Add();
    FillEveryField(*source);
    source->loadedFile.Set("/pictures/a.png");
    source->chain = std::make_unique<EffectChain>();
    source->chain->AddEffect(kEffectMirror);

    OverlayElement* copy = set.Add(source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->chain, nullptr);
    EXPECT_TRUE(copy->loadedFile.IsEmpty());
    EXPECT_EQ(copy->Data.View(), "Hello\nworld");
    EXPECT_EQ(copy->rect, source->rect);
    // The copy goes to the end of the list, that is, on top of the source.
    EXPECT_EQ(Order(set), (std::vector<const OverlayElement*>{source, copy}));

    // An element added without a source must start with all stored bytes zero, even though the set
    // already holds filled ones.
    OverlayElement* blank = set.Add();
    EXPECT_EQ(blank->ToRecord(), OverlayElement::Record{});
}

// The front of the list is the bottom of the stack and the back is the top. A move that changes
// nothing returns false and leaves the order as it was.
TEST(OverlaySetTest, OrderOperationsAndTheirFailuresAtTheEnds)
{
    OverlaySet set;
    OverlayElement* a = set.Add();
    OverlayElement* b = set.Add();
    OverlayElement* c = set.Add();
    using V = std::vector<const OverlayElement*>;

    EXPECT_FALSE(set.MoveUp(c));
    EXPECT_FALSE(set.MoveDown(a));
    EXPECT_FALSE(set.BringToTop(c));
    EXPECT_EQ(Order(set), (V{a, b, c}));

    // MoveUp and MoveDown swap an element with its neighbour: a, b, c becomes b, a, c and then b,
    // c, a. BringToTop shifts the others down and keeps their relative order, giving c, a, b.
    EXPECT_TRUE(set.MoveUp(a));
    EXPECT_EQ(Order(set), (V{b, a, c}));
    EXPECT_TRUE(set.MoveDown(c));
    EXPECT_EQ(Order(set), (V{b, c, a}));
    EXPECT_TRUE(set.BringToTop(b));
    EXPECT_EQ(Order(set), (V{c, a, b}));

    // An element living outside the set must be refused by each operation, not just reported as
    // absent.
    OverlayElement foreign;
    EXPECT_FALSE(set.Contains(&foreign));
    EXPECT_FALSE(set.Contains(nullptr));
    EXPECT_FALSE(set.Remove(&foreign));
    EXPECT_FALSE(set.MoveUp(&foreign));
    EXPECT_FALSE(set.BringToTop(&foreign));

    EXPECT_TRUE(set.Remove(a));
    EXPECT_FALSE(set.Contains(a));
    // Take passes ownership to the caller, so c is still alive when the later Remove(c) is
    // refused; the refusal comes from the set no longer holding it.
    std::unique_ptr<OverlayElement> taken = set.Take(c);
    EXPECT_EQ(taken.get(), c);
    EXPECT_EQ(Order(set), (V{b}));
    EXPECT_FALSE(set.Remove(c));
}

TEST(OverlaySetTest, ClearEmptiesEverything)
{
    TempDir dir;
    OverlaySet set;
    // A failed load still records the file name, which gives Clear a name to erase. It also
    // empties the set and resets the placement kind, so the element and the kind have to be added
    // after it.
    set.LoadFile(dir.File("missing.oro"));
    set.Add();
    set.SetFrameRect(Rect{0, 0, 320, 240});
    set.SetPlacementKind(ElementType::Date);
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.FileName(), "");
    EXPECT_EQ(set.FrameRect(), Rect{});
    EXPECT_EQ(set.PlacementKind(), ElementType::None);
}

// Where boxes overlap, the smallest area wins, whatever the stacking order; only equal areas are
// settled by the order.
TEST(OverlaySetTest, HitTestPrefersTheSmallestThenTheLowest)
{
    OverlaySet set;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Each side is 2^32 - 1 long. The width does not fit in 32 bits and the area is beyond a
    // signed 64-bit number, so careless arithmetic could make this box look small and win over the
    // others.
    OverlayElement* huge = AddBox(set, 1, Rect{kMin, kMin, kMax, kMax});
    OverlayElement* outer = AddBox(set, 1, Rect{0, 0, 100, 100});
    OverlayElement* inner = AddBox(set, 1, Rect{10, 10, 30, 30});
    OverlayElement* lowTwin = AddBox(set, 1, Rect{200, 0, 220, 20});
    AddBox(set, 1, Rect{210, 10, 230, 30});  // same area, higher in the order

    // At 15,15 the inner box of 400 square pixels beats the outer one of 10000. At 215,15 both
    // twins match with 400 each and the one added first wins. At x = kMax even the huge box
    // misses, because its right edge is exclusive.
    const struct {
        std::int32_t x, y;
        const OverlayElement* expected;
    } cases[] = {
        {15, 15, inner},     {10, 10, inner},  // left and top inclusive
        {30, 15, outer},     {15, 30, outer},  // right and bottom exclusive
        {50, 50, outer},     {215, 15, lowTwin},
        {-5, -5, huge},      {kMax, 0, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.HitTest(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// The stored Scale is the frame the box was last fitted to and the set's frame is the new one.
// Each edge is multiplied by the new size and divided by the old, so 10 in a width of 320 becomes
// 20 in a width of 640.
TEST(OverlaySetTest, FitToFrameScalesFromTheStoredFrame)
{
    const Rect small{0, 0, 320, 240};
    const Rect large{0, 0, 640, 480};
    // Horizontal and vertical scaling are independent: with an old frame of 320 by 0, x doubles
    // while y stays. Halving -3 gives -1 and halving 1 gives 0, since integer division drops the
    // fraction. An edge at 0x40000000 times 4 is 2^32 and is held at 0x7FFFFFFF.
    const struct {
        Rect box, scale, frame, expected;
    } cases[] = {
        {{10, 20, 110, 70}, {}, small, {10, 20, 110, 70}},           // never drawn: box kept
        {{10, 20, 110, 70}, small, large, {20, 40, 220, 140}},
        {{-10, -5, 30, 35}, small, large, {-20, -10, 60, 70}},
        {{-3, 1, 3, 2}, Rect{0, 0, 2, 2}, Rect{0, 0, 1, 1}, {-1, 0, 1, 1}},  // toward zero
        {{10, 20, 110, 70}, Rect{0, 0, 320, 0}, large, {20, 20, 220, 70}},   // no height: y kept
        {{10, 20, 110, 70}, small, small, {10, 20, 110, 70}},
        // 90000 * 50000 overflows 32 bits; the result does not.
        {{90000, 0, 100000, 10}, Rect{0, 0, 100000, 10}, Rect{0, 0, 50000, 10},
         {45000, 0, 50000, 10}},
        // Beyond 32 bits after scaling: clamped rather than wrapped.
        {{0x40000000, 0, 0x7FFFFFFF, 10}, Rect{0, 0, 1, 10}, Rect{0, 0, 4, 10},
         {0x7FFFFFFF, 0, 0x7FFFFFFF, 10}},
    };
    for (const auto& c : cases) {
        OverlaySet set;
        set.SetFrameRect(c.frame);
        OverlayElement* element = AddBox(set, 1, c.box, c.scale);
        set.FitToFrame(*element);
        EXPECT_EQ(element->rect, c.expected) << c.box.left << "," << c.expected.left;
        // The new frame is stored even when the box did not change, as for an element not drawn
        // before. Without this the next fit would scale from an outdated frame.
        EXPECT_EQ(element->Scale, c.frame);
    }
}

// Googletest builds a new fixture for each test, so the files of one test are not seen by another.
class OverlayFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_.File(name); }

    // Saves the set and reads the file back as a plain tree.
    void Save(const OverlaySet& set, ConfigTree& tree)
    {
        // Failures here are recorded without stopping the test, so a caller goes on with whatever
        // the tree then holds.
        EXPECT_TRUE(set.SaveFile(Path("saved.oro")));
        EXPECT_TRUE(tree.Load(Path("saved.oro")));
    }

    TempDir dir_;
};

// What counts is the part of the box inside the element's own frame. Five pixels in one direction
// are too few and six are enough: 315 to 320 is dropped, while 234 to 240 by 0 to 10 is kept.
TEST_F(OverlayFileTest, SaveDropsElementsOffTheFrameAndNumbersTheRest)
{
    const Rect frame{0, 0, 320, 240};
    OverlaySet set;
    AddBox(set, 1, Rect{10, 10, 50, 50}, frame);
    AddBox(set, 2, Rect{400, 10, 450, 50}, frame);    // wholly outside
    AddBox(set, 3, Rect{315, 10, 400, 50}, frame);    // 5 pixels inside
    AddBox(set, 4, Rect{-40, 234, 10, 300}, frame);   // 6 high, 10 wide inside
    AddBox(set, 5, Rect{0, 0, 0, 0}, frame);          // empty
    AddBox(set, 6, Rect{10, 10, 60, 60});             // never drawn: its own box counts
    AddBox(set, 7, Rect{10, 10, 12, 12});             // never drawn and too small

    ConfigTree tree;
    Save(set, tree);
    // Numbers are given out to the kept elements alone, so the dropped ones leave no gaps. Types
    // 1, 4 and 6 become elements 1, 2 and 3.
    EXPECT_EQ(tree.GroupNames(), (std::vector<std::string>{"Element 1", "Element 2", "Element 3"}));
    std::uint32_t type = 0;
    const struct {
        const char* group;
        std::uint32_t type;
    } kept[] = {{"Element 1", 1}, {"Element 2", 4}, {"Element 3", 6}};
    for (const auto& k : kept) {
        EXPECT_TRUE(tree.GetNumber(k.group, "Type", type));
        EXPECT_EQ(type, k.type) << k.group;
    }
}

TEST_F(OverlayFileTest, SavedEntriesHaveTheirKindsOrderAndValues)
{
    OverlaySet set;
    FillEveryField(*set.Add());
    set.Elements().front()->rect = Rect{10, 10, 100, 100};
    // An empty text is still written, as an entry of length 0, so the list of entries does not
    // depend on the content.
    set.Elements().front()->Extra.Clear();
    ConfigTree tree;
    Save(set, tree);
    const ConfigGroup* group = tree.FindGroup("Element 1");
    ASSERT_NE(group, nullptr);

    // The order of the entries is part of the check. Rect and Scale are four 32-bit edges, 16
    // bytes; Font is 28 bytes of numbers and a 32-byte name, 60 in all. Data has 11 bytes with the
    // line break counted as one and no terminator.
    const struct {
        const char* name;
        ValueKind kind;
        std::size_t length;
    } expected[] = {
        {"Type", ValueKind::Number, 0},          {"F1", ValueKind::Number, 0},
        {"Rect", ValueKind::Binary, 16},         {"Scale", ValueKind::Binary, 16},
        {"Data", ValueKind::String, 11},         {"Extra", ValueKind::String, 0},
        {"Font", ValueKind::Binary, 60},         {"Color", ValueKind::Number, 0},
        {"BackgroundColor", ValueKind::Number, 0}, {"TransparentColor", ValueKind::Number, 0},
        {"ChromaPositive", ValueKind::Number, 0}, {"ChromaNegative", ValueKind::Number, 0},
        {"Flags", ValueKind::Number, 0},         {"Shadow", ValueKind::Number, 0},
        {"Translucency", ValueKind::Number, 0},
    };
    // This has to stop the test on a mismatch, because the loop below indexes the entries by the
    // size of the expected table.
    ASSERT_EQ(group->entries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ConfigEntry& entry = group->entries[i];
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.kind, static_cast<std::uint32_t>(expected[i].kind)) << entry.name;
        // Length is compared for texts and blocks only; the zeros beside the numbers in the table
        // are placeholders.
        if (expected[i].kind != ValueKind::Number) {
            EXPECT_EQ(entry.Length(), expected[i].length) << entry.name;
        }
    }
    std::uint32_t shadow = 0;
    EXPECT_TRUE(tree.GetNumber("Element 1", "Shadow", shadow));
    EXPECT_EQ(shadow, 0xFFFFFF38u);  // -200 as its 32-bit pattern
}

TEST_F(OverlayFileTest, SaveAndLoadKeepEveryStoredFieldAndTheChain)
{
    OverlaySet set;
    OverlayElement* first = set.Add();
    FillEveryField(*first);
    // Part of the box lies left of its frame. It must come back with -20 and not clipped to 0, as
    // the frame decides only whether an element is saved.
    first->rect = Rect{-20, 10, 100, 200};
    first->Type = 77;  // unknown kinds are kept as they are
    first->chain = std::make_unique<EffectChain>();
    // Two different effects are needed to show that the chain keeps its order as well as its
    // content.
    first->chain->AddEffect(kEffectFlip);
    first->chain->AddEffect(kEffectMirror);
    OverlayElement* second = AddBox(set, 5, Rect{0, 0, 50, 50}, Rect{0, 0, 640, 480});
    second->Data.Set("/pictures/b.png");
    ASSERT_TRUE(set.SaveFile(Path("round.oro")));

    OverlaySet loaded;
    ASSERT_TRUE(loaded.LoadFile(Path("round.oro")));
    EXPECT_EQ(loaded.FileName(), Path("round.oro"));
    ASSERT_EQ(loaded.Count(), 2u);
    const OverlayElement& back = *loaded.Elements().front();
    // Comparing whole records is possible because this element has no loaded file name and no
    // F1AtLastLoad, two record fields that have no entry in the file.
    EXPECT_EQ(back.ToRecord(), first->ToRecord());
    ASSERT_NE(back.chain, nullptr);
    ASSERT_EQ(back.chain->Count(), 2u);
    EXPECT_EQ(back.chain->At(0)->type, kEffectFlip);
    EXPECT_EQ(back.chain->At(1)->type, kEffectMirror);
    EXPECT_EQ(loaded.Elements().back()->Data.View(), "/pictures/b.png");
    // An element saved without effects comes back with no chain at all, not with an empty one.
    EXPECT_EQ(loaded.Elements().back()->chain, nullptr);

    // Saving again with no path goes to the loaded file.
    loaded.Remove(loaded.Elements().back().get());
    ASSERT_TRUE(loaded.SaveFile());
    OverlaySet again;
    ASSERT_TRUE(again.LoadFile(Path("round.oro")));
    EXPECT_EQ(Types(again), (std::vector<std::uint32_t>{77}));
}

TEST_F(OverlayFileTest, LoadReadsGroupsOfAnyNameAndDropsWhatIsNoElement)
{
    // The groups are written through the tree because saving a set would not produce groups this
    // malformed.
    ConfigTree tree;
    enum Omit { kNothing, kType, kF1 };
    const auto group = [&tree](const char* name, std::uint32_t type, Rect box,
                               Omit omit = kNothing) {
        std::uint8_t bytes[16];
        const std::int32_t edges[] = {box.left, box.top, box.right, box.bottom};
        // Writes the edges lowest byte first, the form the loader expects. The cast to unsigned
        // keeps the shift well defined for negative edges: -20 becomes EC FF FF FF.
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] =
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(edges[i]) >> (8 * b));
        if (omit != kType)
            tree.SetNumber(name, "Type", type);
        if (omit != kF1)
            tree.SetNumber(name, "F1", 0);
        tree.SetBinary(name, "Rect", bytes, sizeof bytes);
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Loading wants more than 10 pixels each way: 11 by 11 is kept, while the 10 by 50 and 50 by
    // 10 boxes below are dropped.
    group("Element 9", 1, Rect{0, 0, 11, 11});
    group("anything", 2, Rect{5, 5, 16, 16});
    group("narrow", 3, Rect{0, 0, 10, 50});
    group("low", 3, Rect{0, 0, 50, 10});
    group("inverted", 3, Rect{50, 50, 0, 0});
    // The width is 2^32 - 1, which would turn into -1 in a signed 32-bit subtraction and make the
    // box look inverted. It has to be kept.
    group("absurd", 4, Rect{kMin, 0, kMax, 20});  // wider than 32 bits can count
    group("no type", 3, Rect{0, 0, 50, 50}, kType);
    group("no f1", 3, Rect{0, 0, 50, 50}, kF1);
    tree.SetNumber("text rect", "Type", 3);
    tree.SetNumber("text rect", "F1", 0);
    // The text has the right 16 bytes, but a Rect stored as a string instead of a binary block
    // does not make an element.
    tree.SetString("text rect", "Rect", std::string_view("0123456789abcdef"));
    // A short block: its bytes and terminator are read, the rest of the box stays zero.
    const std::uint8_t shortRect[] = {0, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 50};
    tree.SetNumber("short rect", "Type", 5);
    tree.SetNumber("short rect", "F1", 0);
    tree.SetBinary("short rect", "Rect", shortRect, sizeof shortRect);
    group("Element 1", 6, Rect{0, 0, 100, 100});
    ASSERT_TRUE(tree.Save(Path("groups.oro")));

    OverlaySet set;
    ASSERT_TRUE(set.LoadFile(Path("groups.oro")));
    // Elements come in file order and the number in a group name is ignored, so "Element 9" is
    // first and "Element 1" last.
    EXPECT_EQ(Types(set), (std::vector<std::uint32_t>{1, 2, 4, 5, 6}));
    EXPECT_EQ(std::next(set.Elements().begin(), 3)->get()->rect, (Rect{0, -20, 50, 0}));
    // Entries other than Type, F1 and Rect may be absent; their fields then keep the zero or empty
    // value.
    EXPECT_EQ(set.Elements().front()->Scale, Rect{});
    EXPECT_TRUE(set.Elements().front()->Data.IsEmpty());
}

TEST_F(OverlayFileTest, FailedLoadLeavesTheSetEmpty)
{
    OverlaySet set;
    // The set gets content first, so that the test can tell a cleared set from one that was empty
    // all along.
    set.Add();
    set.SetPlacementKind(ElementType::Text);
    EXPECT_FALSE(set.LoadFile(Path("missing.oro")));
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.PlacementKind(), ElementType::None);
    // The name is kept although nothing was read, so a later save without a path has a target.
    EXPECT_EQ(set.FileName(), Path("missing.oro"));

    // A file that is not configuration text (an enciphered profile, say) fails to load, so the
    // default files turn to their backup.
    test::WriteFile(Path("noise.oro"), std::string("\x93\x01\xFF[Element 1\n1:Type=#", 18));
    EXPECT_FALSE(set.LoadFile(Path("noise.oro")));
    EXPECT_EQ(set.Count(), 0u);

    // Saving does not create missing folders; it reports the failure through its result.
    EXPECT_FALSE(set.SaveFile(Path("no/such/folder/x.oro")));
}

TEST_F(OverlayFileTest, DefaultFilesFallBackToTheBackupAndSaveBoth)
{
    DefaultOverlayFiles files(dir_.Path());
    OverlaySet set;
    // The folder is still empty, so neither the current file nor the backup can be read.
    EXPECT_EQ(files.Load(set), DefaultOverlayFiles::Source::None);

    AddBox(set, 4, Rect{0, 0, 40, 40}, Rect{0, 0, 320, 240});
    ASSERT_TRUE(files.Save(set));
    EXPECT_EQ(test::ReadFile(files.BackupPath()), test::ReadFile(files.CurrentPath()));

    std::remove(files.CurrentPath().c_str());
    OverlaySet restored;
    EXPECT_EQ(files.Load(restored), DefaultOverlayFiles::Source::Backup);
    EXPECT_EQ(Types(restored), (std::vector<std::uint32_t>{4}));

    // Saving straight to the current path leaves the backup with one element. The two files now
    // differ, and the types 4 and 1 prove that the current one is preferred.
    AddBox(restored, 1, Rect{0, 0, 40, 40}, Rect{0, 0, 320, 240});
    ASSERT_TRUE(restored.SaveFile(files.CurrentPath()));
    OverlaySet current;
    EXPECT_EQ(files.Load(current), DefaultOverlayFiles::Source::Current);
    EXPECT_EQ(Types(current), (std::vector<std::uint32_t>{4, 1}));
}

// A file of `count` rectangles, with a group that is no element besides.
void WriteBoxes(const std::string& path, std::size_t count)
{
    OverlaySet set;
    for (std::size_t i = 0; i < count; ++i)
        AddBox(set, 4, Rect{0, 0, 40, 40}, Rect{0, 0, 320, 240});
    // A failed assertion leaves only this helper; the calling test continues and may then work on
    // an incomplete file.
    ASSERT_TRUE(set.SaveFile(path));
    ConfigTree tree;
    ASSERT_TRUE(tree.Load(path));
    // This group has none of the entries an element needs, so the loader skips it. It is added
    // through the tree because a set can hold nothing but elements.
    tree.SetString("Notes", "Text", "not an element");
    ASSERT_TRUE(tree.Save(path));
}

TEST_F(OverlayFileTest, AFileOfMoreElementsThanTheBoundIsRefusedWhole)
{
    using overlay_file::LoadResult;
    // The two cases sit on either side of the bound: exactly kMaxElements still loads, one more is
    // refused.
    const struct {
        std::size_t elements;
        LoadResult result;
    } cases[] = {
        {overlay_file::kMaxElements, LoadResult::Loaded},  // the group that is none does not count
        {overlay_file::kMaxElements + 1, LoadResult::TooManyElements},
    };
    for (const auto& c : cases) {
        WriteBoxes(Path("many.oro"), c.elements);
        OverlaySet set;
        // Starts with a value neither case expects, so a load that forgot to set the result would
        // fail.
        overlay_file::LoadResult result = LoadResult::Unreadable;
        EXPECT_EQ(set.LoadFile(Path("many.oro"), &result), c.result == LoadResult::Loaded);
        EXPECT_EQ(result, c.result) << c.elements;
        // A refused file leaves no elements at all, rather than the first kMaxElements of them.
        EXPECT_EQ(set.Count(), c.result == LoadResult::Loaded ? c.elements : 0u);

        // LoadOverlayOnly adds to what the set already has, and on a refusal it leaves that alone,
        // where LoadFile would empty the set. The bound applies to the file: one element plus a
        // full file is accepted.
        OverlaySet kept;
        AddBox(kept, 1, Rect{0, 0, 40, 40});
        EXPECT_EQ(overlay_file::LoadOverlayOnly(Path("many.oro"), kept), c.result);
        EXPECT_EQ(kept.Count(), c.result == LoadResult::Loaded ? c.elements + 1 : 1u);
    }
}

// A refused default file is set aside, so that the empty set saved after it replaces nothing
// the user made; the backup is tried as for any other failure.
TEST_F(OverlayFileTest, ARefusedDefaultFileIsSetAsideAndTheBackupTried)
{
    DefaultOverlayFiles files(dir_.Path());
    WriteBoxes(files.CurrentPath(), overlay_file::kMaxElements + 1);
    // Read before loading, since the load moves the file away from this path.
    const std::string refusedText = test::ReadFile(files.CurrentPath());
    WriteBoxes(files.BackupPath(), 3);

    OverlaySet set;
    std::vector<std::string> refused;
    EXPECT_EQ(files.Load(set, &refused), DefaultOverlayFiles::Source::Backup);
    EXPECT_EQ(set.Count(), 3u);
    const std::string aside = files.CurrentPath() + DefaultOverlayFiles::kRefusedSuffix;
    // The reported path is the new place of the file, not the one it was refused at.
    EXPECT_EQ(refused, std::vector<std::string>{aside});
    // Compares inside EXPECT_TRUE so that a failure prints the short message instead of two very
    // long texts.
    EXPECT_TRUE(test::ReadFile(aside) == refusedText) << "the refused file was not kept";
    EXPECT_NE(::access(files.CurrentPath().c_str(), F_OK), 0);

    // Both too large: both set aside, the set empty.
    WriteBoxes(files.CurrentPath(), overlay_file::kMaxElements + 1);
    // The file set aside in the first round is still there, so this also covers setting one aside
    // when that name is already taken.
    WriteBoxes(files.BackupPath(), overlay_file::kMaxElements + 1);
    // Emptied so that the count below covers this round alone. The set, in contrast, keeps its
    // three elements and must lose them when both files fail.
    refused.clear();
    EXPECT_EQ(files.Load(set, &refused), DefaultOverlayFiles::Source::None);
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(refused.size(), 2u);
    EXPECT_NE(::access(files.BackupPath().c_str(), F_OK), 0);
}

// The digest stands for the saved text: every stored field changes it, and so does the order;
// the text a time or a date shows does not, nor does an element that is not saved.
TEST_F(OverlayFileTest, TheContentDigestFollowsWhatIsSavedButTheShownTime)
{
    // Builds the same three elements each time, a text, a time and a date from bottom to top. The
    // edits below rely on that order: front is the text, the second is the time and back is the
    // date.
    const auto fresh = [](OverlaySet& set) {
        set.Clear();
        FillEveryField(*set.Add());
        set.Elements().back()->rect = Rect{10, 10, 100, 100};
        // The type is replaced because the digest treats the Data of a text as content, unlike
        // that of a time or a date.
        set.Elements().back()->Type = static_cast<std::uint32_t>(ElementType::Text);
        AddBox(set, static_cast<std::uint32_t>(ElementType::Time), Rect{0, 0, 40, 40},
               Rect{0, 0, 320, 240})
            ->Data.Set("12:00:01");
        AddBox(set, static_cast<std::uint32_t>(ElementType::Date), Rect{0, 50, 40, 90},
               Rect{0, 0, 320, 240})
            ->Data.Set("Sun, Jan 3, 2027");
    };
    OverlaySet base;
    fresh(base);
    const std::string digest = overlay_file::ContentDigest(base);
    ASSERT_EQ(digest.size(), 16u);

    const struct {
        const char* what;
        std::function<void(OverlaySet&)> edit;
        bool changes;
    } cases[] = {
        {"nothing", [](OverlaySet&) {}, false},
        {"the time shown", [](OverlaySet& set) {
             std::next(set.Elements().begin())->get()->Data.Set("12:00:02");
         }, false},
        {"the date shown", [](OverlaySet& set) { set.Elements().back()->Data.Set("Mon, Jan 4, 2027"); }, false},
        {"an element off its frame", [](OverlaySet& set) {
             // The box starts at x = 400 in a frame 320 wide, so it is dropped on saving and must
             // not count in the digest either.
             AddBox(set, 4, Rect{400, 0, 450, 40}, Rect{0, 0, 320, 240});
         }, false},
        {"a text's text", [](OverlaySet& set) { set.Elements().front()->Data.Set("Hello"); }, true},
        {"the order", [](OverlaySet& set) { set.BringToTop(set.Elements().front().get()); }, true},
        {"a new element", [](OverlaySet& set) { AddBox(set, 4, Rect{0, 0, 40, 40}); }, true},
        {"F1", [](OverlaySet& set) { set.Elements().front()->F1 ^= 4; }, true},
        {"the box", [](OverlaySet& set) { set.Elements().front()->rect.right += 1; }, true},
        {"the frame", [](OverlaySet& set) { set.Elements().front()->Scale.bottom += 1; }, true},
        {"Extra", [](OverlaySet& set) { set.Elements().front()->Extra.Set("/"); }, true},
        {"the font", [](OverlaySet& set) { set.Elements().front()->Font.weight = 400; }, true},
        {"a colour", [](OverlaySet& set) { set.Elements().front()->BackgroundColor = 1; }, true},
        {"the key colour", [](OverlaySet& set) { set.Elements().front()->TransparentColor = 1; }, true},
        {"a tolerance", [](OverlaySet& set) { set.Elements().front()->ChromaNegative = 0; }, true},
        {"the layout", [](OverlaySet& set) { set.Elements().front()->Flags = 0; }, true},
        {"the shadow", [](OverlaySet& set) { set.Elements().front()->Shadow = 0; }, true},
        {"the translucency", [](OverlaySet& set) { set.Elements().front()->Translucency = 0; }, true},
        {"an empty chain", [](OverlaySet& set) {  // saved as none
             set.Elements().front()->chain = std::make_unique<EffectChain>();
         }, false},
        {"an effect", [](OverlaySet& set) {
             set.Elements().front()->chain = std::make_unique<EffectChain>();
             set.Elements().front()->chain->AddEffect(kEffectFlip);
         }, true},
    };
    const std::string baseText = overlay_file::Text(base);
    for (const auto& c : cases) {
        // Each case starts from a new set, so the edits do not add up and a difference can be
        // traced to a single one.
        OverlaySet set;
        fresh(set);
        c.edit(set);
        EXPECT_EQ(overlay_file::ContentDigest(set) != digest, c.changes) << c.what;
        // A changed digest must go with a changed text. The reverse is not required, because a new
        // shown time may alter the text while the digest stays the same.
        if (c.changes) {
            EXPECT_NE(overlay_file::Text(set), baseText) << c.what;
        }
    }
}

TEST(OverlayDefaultsTest, EachKindStartsWithItsDefaults)
{
    // The caller supplies this colour, and each kind must take it as its background, including the
    // kinds whose other colour is zero.
    constexpr std::uint32_t kCaption = 0x00807060;
    const struct {
        ElementType kind;
        std::uint32_t f1, color, flags, translucency;
        std::int32_t shadow;
        const char* face;
        const char* extra;
        const char* data;
    } cases[] = {
        {ElementType::Text, 0, 0xFFFFFF, 0x300105, 0, 2, "Arial", "", ""},
        {ElementType::Time, 0, 0xFFFFFF, 0x300125, 0, 2, "Arial", "", ""},
        {ElementType::Date, 0x10000, 0xFFFFFF, 0x300125, 0, 2, "Arial", "-", ""},
        {ElementType::Rectangle, 0, 0, 0, 0, 0, "", "", ""},
        {ElementType::Picture, 0, 0, 0, 0, 0, "", "", "/home/u/Overlay Images"},
        {ElementType::Watermark, 0, 0, 0, 7500, 0, "", "", "/home/u/Watermark Images"},
    };
    for (const auto& c : cases) {
        OverlayElement element;
        // Old content is put in first, so the test shows that the defaults replace what was there
        // and do not merely fill empty fields.
        element.Data.Set("left over");
        element.Scale = Rect{0, 0, 1, 1};
        MakeElementDefaults(element, c.kind, 30, -4, "/home/u", kCaption);
        EXPECT_EQ(element.Kind(), c.kind);
        // The box starts with no size, with both corners at the given point. A negative coordinate
        // is kept as it is.
        EXPECT_EQ(element.rect, (Rect{30, -4, 30, -4}));
        EXPECT_EQ(element.Scale, Rect{});
        EXPECT_EQ(element.BackgroundColor, kCaption);
        EXPECT_EQ(element.F1, c.f1);
        EXPECT_EQ(element.Color, c.color);
        EXPECT_EQ(element.Flags, c.flags);
        EXPECT_EQ(element.Translucency, c.translucency);
        EXPECT_EQ(element.Shadow, c.shadow);
        EXPECT_EQ(element.Font.FaceName(), c.face);
        EXPECT_EQ(element.Font.height, 0);
        EXPECT_EQ(element.Extra.View(), c.extra);
        // Pictures and watermarks start with a folder below the given home folder, each kind with
        // its own; the other kinds must have lost the old text.
        EXPECT_EQ(element.Data.View(), c.data);
    }
}

}  // namespace
}  // namespace stillwave
