/*
 * Checks how a descriptor text becomes parameter records and a block of raw bytes, and how values
 * go in and out of that block. CreateEffect parses the text, lays the parameters end to end and
 * writes their defaults; SetParamValue, ParamValue and CopyParams then work on the block. Bounds
 * stay in the records as text and become numbers when asked for, with EffectVariables supplying
 * names such as %width. Variables must be set before CreateEffect, because the defaults are
 * written there.
 */
#include "effects/DescriptorParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effects/Effect.h"

namespace stillwave {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bounds are compared as the text written in the descriptor, so a variable stays "%width" here;
// only the block shows its number.
struct ParamExpect {
    ParamType type;
    std::size_t size;
    std::size_t offset;
    std::string name;
    std::string minimum;
    std::string maximum;
    std::string defaultValue;
};

struct DescriptorCase {
    std::string descriptor;
    std::vector<ParamExpect> params;
    Bytes block;  // without the spare zero
};

// Cuts off the spare zero, which BlockLength does not count.
Bytes BlockOf(const Effect& effect)
{
    return Bytes(effect.block.begin(), effect.block.begin() + effect.BlockLength());
}

void ExpectParams(const Effect& effect, const std::vector<ParamExpect>& expected)
{
    // The sizes must match before indexing. ASSERT leaves this helper only; the calling test goes
    // on.
    ASSERT_EQ(effect.params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const EffectParam& param = effect.params[i];
        EXPECT_EQ(param.type, expected[i].type);
        EXPECT_EQ(param.size, expected[i].size);
        EXPECT_EQ(param.offset, expected[i].offset);
        EXPECT_EQ(param.name, expected[i].name);
        EXPECT_EQ(param.minimum.text, expected[i].minimum);
        EXPECT_EQ(param.maximum.text, expected[i].maximum);
        EXPECT_EQ(param.defaultValue.text, expected[i].defaultValue);
    }
}

// Variables for every case: "width" is set, "height" is not.
TEST(DescriptorTest, DeclarationsGiveRecordsAndDefaultBlocks)
{
    const auto L = ParamType::Long;
    // Blocks are little-endian and packed without alignment. Width 352 is 0x160, stored 60 01 00
    // 00; the float 25 is 0x41C80000, stored 00 00 C8 41. After str[4] and bin[3] the uchar sits
    // at offset 7. A single value is the maximum; otherwise the order is minimum, maximum,
    // default, and a missing default stores zeros.
    const std::vector<DescriptorCase> cases = {
        {"long Level <0,1000>", {{L, 4, 0, "Level", "0", "1000", ""}}, {0, 0, 0, 0}},
        {"long Level <1,20,1>", {{L, 4, 0, "Level", "1", "20", "1"}}, {1, 0, 0, 0}},
        {"uchar Level <0,255,128>", {{ParamType::Uchar, 1, 0, "Level", "0", "255", "128"}}, {128}},
        {"bool Function", {{ParamType::Bool, 1, 0, "Function", "", "", ""}}, {0}},
        // One value is the maximum; a fourth is ignored and later ones skipped.
        {"LONG A <5>, Long B <1,2,3,4>, lOnG C <1,2,3,4,5,6>",
         {{L, 4, 0, "A", "", "5", ""}, {L, 4, 4, "B", "1", "2", "3"}, {L, 4, 8, "C", "1", "2", "3"}},
         {0, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}},
        // The second name ends at "<" with no space before it.
        {"long New X <1,%width,%width>, long New Y<1,%height,%height>",
         {{L, 4, 0, "New X", "1", "%width", "%width"}, {L, 4, 4, "New Y", "1", "%height", "%height"}},
         {0x60, 0x01, 0, 0, 0, 0, 0, 0}},
        // An unknown word is a record without bytes while other parameters have some.
        {"long A <0,1,2>, short B <0,1,3>, char C <0,1,-1>",
         {{L, 4, 0, "A", "0", "1", "2"},
          {ParamType::Unknown, 0, 4, "B", "0", "1", "3"},
          {ParamType::Char, 1, 4, "C", "0", "1", "-1"}},
         {2, 0, 0, 0, 0xFF}},
        {"str[4] Name, bin [ 3 ] Data <1,2,3>, uchar B <0,9,7>",
         {{ParamType::Str, 4, 0, "Name", "", "", ""},
          {ParamType::Bin, 3, 4, "Data", "1", "2", "3"},
          {ParamType::Uchar, 1, 7, "B", "0", "9", "7"}},
         {0, 0, 0, 0, 0, 0, 0, 7}},
        {"double D <-1e3, x ,0.5>, ldouble E <,,-2>",
         {{ParamType::Double, 8, 0, "D", "-1e3", "x", "0.5"},
          {ParamType::Ldouble, 8, 8, "E", "", "", "-2"}},
         {0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"float F <0,10,2.5e1>, dword D <0,1,4294967295>, int I <,,-2>, uint U <,,7>, ulong V",
         {{ParamType::Float, 4, 0, "F", "0", "10", "2.5e1"},
          {ParamType::Dword, 4, 4, "D", "0", "1", "4294967295"},
          {ParamType::Int, 4, 8, "I", "", "", "-2"},
          {ParamType::Uint, 4, 12, "U", "", "", "7"},
          {ParamType::Ulong, 4, 16, "V", "", "", ""}},
         {0, 0, 0xC8, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0,
          0, 0, 0, 0}},
        // Separators: commas and blanks before a declaration, blanks, control characters and
        // high bytes between tokens; inner spaces stay in a name, trailing ones go.
        {",, \t,\x01long\x80\tMy  Level   \x7f<\x02 0 ,9,\xff" "4>",
         {{L, 4, 0, "My  Level", "0", "9", "4"}}, {4, 0, 0, 0}},
        // Text after ">" up to the comma is skipped, and so is text after a name.
        {"long A <0,1,1> junk words, char B <0,1,2> >>, char C ] x, char D <0, 5 x, 3>",
         {{L, 4, 0, "A", "0", "1", "1"},
          {ParamType::Char, 1, 4, "B", "0", "1", "2"},
          {ParamType::Char, 1, 5, "C", "", "", ""},
          {ParamType::Char, 1, 6, "D", "0", "5", "3"}},
         {1, 0, 0, 0, 2, 0, 3}},
        // No name: a comma or the end right after the type word; "<" straight after it.
        {"long, long<1,5,2>, char",
         {{L, 4, 0, "", "", "", ""}, {L, 4, 4, "", "1", "5", "2"}, {ParamType::Char, 1, 8, "", "", "", ""}},
         {0, 0, 0, 0, 2, 0, 0, 0, 0}},
        // The end of the text ends a declaration wherever it is.
        {"long A <1,2,7", {{L, 4, 0, "A", "1", "2", "7"}}, {7, 0, 0, 0}},
        {"str[3", {{ParamType::Str, 3, 0, "", "", "", ""}}, {0, 0, 0}},
        // After "[" the count is read and the rest skipped up to "]", commas included.
        {"bin[2x, junk] B", {{ParamType::Bin, 2, 0, "B", "", "", ""}}, {0, 0}},
    };
    EffectVariables variables;
    variables.Set("width", 352);
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.descriptor);
        auto effect = CreateEffect(99, c.descriptor, variables);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->descriptor, c.descriptor);
        ExpectParams(*effect, c.params);
        EXPECT_EQ(BlockOf(*effect), c.block);
        ASSERT_EQ(effect->block.size(), c.block.size() + 1);
        EXPECT_EQ(effect->block.back(), 0);  // the spare zero
    }
}

// Unknown words get a record only beside parameters that have bytes. When the sizes add up to
// zero, as for "short A, word B" or "bin[0] B", records and block both stay empty, without even
// the spare zero.
TEST(DescriptorTest, DescriptorsWithoutBytesGiveNoParameters)
{
    for (const char* descriptor :
         {"", "   ,, ,", "short Level <0,10,5>", "short A, word B", "str S", "bin[0] B",
          "str[-5] S", "<1,2,3>", "]", ">>>"}) {
        SCOPED_TRACE(descriptor);
        auto effect = CreateEffect(kEffectNegative, descriptor);
        ASSERT_NE(effect, nullptr);
        EXPECT_TRUE(effect->params.empty());
        EXPECT_TRUE(effect->block.empty());
        EXPECT_EQ(effect->BlockLength(), 0u);
        EXPECT_FALSE(SetParamValue(*effect, 0, 1));
        EXPECT_EQ(ParamValue(*effect, 0), 0);
    }
}

TEST(DescriptorTest, BoundsReadNumbersOrVariables)
{
    EffectVariables variables;
    variables.Set("width", 352);
    // The default %width is looked up while the effect is made, so ParamValue gives 352 at once.
    // %nothing is not set and counts as 0; 1e2x reads as 100 because reading stops at the x; abc
    // holds no number and gives 0.
    auto effect = CreateEffect(1, "long X <%width,%nothing,%width>, float F <-2.5,1e2x,abc>",
                               variables);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(ParamMinimum(*effect, 0, variables), 352);
    EXPECT_EQ(ParamMaximum(*effect, 0, variables), 0);
    EXPECT_EQ(ParamDefault(*effect, 0, variables), 352);
    EXPECT_EQ(ParamValue(*effect, 0), 352);
    EXPECT_EQ(ParamMinimum(*effect, 1, variables), -2.5);
    EXPECT_EQ(ParamMaximum(*effect, 1, variables), 100);
    EXPECT_EQ(ParamDefault(*effect, 1, variables), 0);
    EXPECT_EQ(ParamMinimum(*effect, 2, variables), 0);  // beyond the parameters

    // Only decimal numbers count, whatever the locale.
    const std::vector<std::pair<std::string, double>> numbers = {
        {"12.5", 12.5}, {"-.5", -0.5}, {"+3.", 3},   {"1e", 1},     {"2E+2", 200},
        {".", 0},       {"e5", 0},     {"inf", 0},   {"nan", 0},    {"0x10", 0},
        {"", 0},        {"-", 0},      {"7,5", 7},   {"1e999", std::numeric_limits<double>::infinity()},
    };
    // The longest valid start of the text counts: 1e gives 1 because its exponent has no digits,
    // and 7,5 stops at the comma. The word inf gives 0, though 1e999 overflows to infinity.
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(ParseParamNumber(text), value) << text;
}

// readBack is what ParamValue gives after the store; it differs from input when the type cannot
// hold the number.
struct SetCase {
    const char* descriptor;
    double input;
    double readBack;
    Bytes block;
};

TEST(DescriptorTest, SetParamValueStoresByType)
{
    // Integer types cut toward zero, then keep the low bytes: -3.7 becomes -3, 300 in a uchar
    // leaves 300 - 256 = 44, 200 in a char reads back as 200 - 256 = -56. NaN in a uint stores 0.
    // Bool instead asks whether the number differs from zero, so 0.4 and NaN give 1 and -0.0 gives
    // 0.
    const std::vector<SetCase> cases = {
        {"long L", -3.7, -3, {0xFD, 0xFF, 0xFF, 0xFF}},
        {"int L", 2147483647.9, 2147483647, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"dword D", -1, 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"ulong D", 4294967296.0 + 5, 5, {5, 0, 0, 0}},
        {"uint D", std::nan(""), 0, {0, 0, 0, 0}},
        {"uchar U", 200.9, 200, {200}},
        {"uchar U", 300, 44, {44}},
        {"uchar U", -1, 255, {0xFF}},
        {"char C", 200, -56, {0xC8}},
        {"char C", -1.9, -1, {0xFF}},
        {"bool B", 0.4, 1, {1}},
        {"bool B", -0.0, 0, {0}},
        {"bool B", std::nan(""), 1, {1}},
        {"float F", 0.1, static_cast<double>(0.1f), {0xCD, 0xCC, 0xCC, 0x3D}},
        {"double D", 0.1, 0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.descriptor) + " " + std::to_string(c.input));
        auto effect = CreateEffect(1, c.descriptor);
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(SetParamValue(*effect, 0, c.input));
        EXPECT_EQ(ParamValue(*effect, 0), c.readBack);
        EXPECT_EQ(BlockOf(*effect), c.block);
    }

    // Huge numbers are cut like any other, without undefined conversions.
    auto effect = CreateEffect(1, "long L, str[2] S, bin[2] B, mystery M");
    ASSERT_NE(effect, nullptr);
    // Only acceptance is checked for these two; the stored number is left open.
    EXPECT_TRUE(SetParamValue(*effect, 0, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(SetParamValue(*effect, 0, -1e300));
    // Indexes 1 and 2 are text and binary, 3 is an unknown type without bytes, and 4 is past the
    // last parameter; none takes a number.
    for (std::size_t index : {1u, 2u, 3u, 4u})
        EXPECT_FALSE(SetParamValue(*effect, index, 1)) << index;
}

TEST(DescriptorTest, CopyParamsCopiesRawValuesIntoDestinations)
{
    auto effect = CreateEffect(1, "str[4] S, bin[3] B, char C <,,-2>, double D <,,1.5>, "
                                  "mystery M, uchar U <,,9>, long L <,,-7>");
    ASSERT_NE(effect, nullptr);
    // Without defaults S and B start as zeros, so their bytes are written straight into the block,
    // S at 0 to 3 and B at 4 to 6. The zero in the middle of B shows that binary data is not
    // copied as text.
    std::memcpy(effect->block.data(), "abcd", 4);
    std::memcpy(effect->block.data() + 4, "\x01\x00\x02", 3);

    char text[8];
    std::memset(text, 'x', sizeof text);
    std::uint8_t bin[3] = {};
    std::int8_t c = 0;
    double d = 0;
    std::int32_t unknown = 42;
    std::uint8_t u = 0;
    std::uint16_t narrow = 0xAAAA;  // smaller than the long it receives
    // Destinations pair with parameters by position. The unknown type still takes a place, so the
    // list needs an entry for it or u and narrow would no longer line up.
    ASSERT_TRUE(CopyParams(*effect, {ParamOut(text), ParamOut(bin), ParamOut(c), ParamOut(d),
                                     ParamOut(unknown), ParamOut(u), ParamOut(narrow)}));
    EXPECT_STREQ(text, "abc");  // a text copy bounded by the parameter's size
    EXPECT_EQ(text[4], 'x');
    EXPECT_EQ(bin[0], 1);
    EXPECT_EQ(bin[2], 2);
    EXPECT_EQ(c, -2);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(unknown, 42);  // an unknown type has no bytes to copy
    EXPECT_EQ(u, 9);
    // -7 is 0xFFFFFFF9, stored F9 FF FF FF; the two bytes that fit make 0xFFF9.
    EXPECT_EQ(narrow, 0xFFF9);

    // Short destinations and fewer destinations than parameters.
    char shortText[2] = {'x', 'x'};
    ASSERT_TRUE(CopyParams(*effect, {ParamOut(shortText)}));
    // The last byte goes to the terminator, so two bytes hold one character.
    EXPECT_EQ(shortText[0], 'a');
    EXPECT_EQ(shortText[1], 0);
    ASSERT_TRUE(CopyParams(*effect, {}));
}

// Text read back from files: whatever it holds, parsing stays inside it and the records
// describe the block exactly.
TEST(DescriptorTest, HostileDescriptorsParseWithinBounds)
{
    std::string allBytes;
    for (int i = 1; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    std::string longName = "long " + std::string(300, 'n') + " <" + std::string(300, '9') + ">";
    std::string repeated;
    while (repeated.size() < 2000)
        repeated += "char A <0,1,1>, ";
    // The explicit lengths keep the embedded zero byte in the string; a plain literal would stop
    // there. The last entry goes one byte over the block limit in total, though each of its
    // parameters would fit alone.
    const std::vector<std::string> texts = {
        allBytes, longName, repeated, "<<<>>>[[[]]]", "long [", "long [5", "long A <",
        "long A <,,,,,,,,,,", "%", "long A <%,%,%>", std::string("\xff\xfe\x80", 3),
        std::string("long A\0<1,2,3>", 14), "str[4294967296] S", "bin[99999999999999999999] B",
        "str[1048577] S", "bin[1048576] B, char C",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        auto effect = CreateEffect(1, text);
        if (!effect)
            continue;  // refused as too large
        EXPECT_LE(effect->descriptor.size(), Effect::kMaxDescriptor);
        // Each record must begin where the one before it ended, and the sum must equal the block
        // length, so a gap or an overlap would show.
        std::size_t offset = 0;
        for (const EffectParam& param : effect->params) {
            EXPECT_EQ(param.offset, offset);
            EXPECT_LE(param.name.size(), kMaxParamText);
            EXPECT_LE(param.maximum.text.size(), kMaxParamText);
            offset += param.size;
        }
        EXPECT_EQ(offset, effect->BlockLength());
    }

    auto truncated = CreateEffect(1, longName);
    ASSERT_NE(truncated, nullptr);
    // Name and number of 300 characters are each cut to 127. The rest of the name is skipped, so
    // the value after it is still found.
    EXPECT_EQ(truncated->params[0].name, std::string(127, 'n'));
    EXPECT_EQ(truncated->params[0].maximum.text, std::string(127, '9'));

    auto cut = CreateEffect(1, repeated);
    ASSERT_NE(cut, nullptr);
    // Of the text 1023 characters are kept: 63 pieces of 16 make 1008, and the 15 left hold the
    // 64th declaration with its comma, without the final blank.
    EXPECT_EQ(cut->descriptor, repeated.substr(0, 1023));
    EXPECT_EQ(cut->params.size(), 64u);  // 16 characters each; the 64th is cut inside its values

    auto nul = CreateEffect(1, std::string("long A\0<1,2,3>", 14));
    ASSERT_NE(nul, nullptr);
    // The zero byte ends the descriptor, so the values behind it are not read.
    EXPECT_EQ(nul->descriptor, "long A");
    EXPECT_EQ(nul->params[0].maximum.text, "");

    // A block of 1048576 bytes is accepted and one byte more is refused. 4294967296 is 2^32, which
    // would wrap to 0 in 32 bits and pass for a parameter without bytes; the null result shows
    // that it does not.
    EXPECT_EQ(CreateEffect(1, "str[1048577] S"), nullptr);
    EXPECT_EQ(CreateEffect(1, "str[4294967296] S"), nullptr);
    auto largest = CreateEffect(1, "bin[1048576] B");
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->BlockLength(), Effect::kMaxBlockSize);
}

}  // namespace
}  // namespace stillwave
