/*
 * Compares the effect catalogue's answers with a hand-written table, then builds effects from the
 * catalogue's descriptors and checks what they hold. A type number leads to a name, a category and
 * a descriptor, and CreateEffect turns that descriptor into named parameters and a packed block.
 * Width and height, passed in as variables, supply frame-sized defaults and bounds. The tests
 * share no mutable state, so they can run in any order.
 */
#include "effects/EffectCatalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects/Effect.h"

namespace stillwave {
namespace {

struct CatalogueCase {
    EffectType type;
    const char* name;
    const char* category;
    // Bytes taken by the packed values, not the number of parameters: Shift has three values in 12
    // bytes, Colorize two in 2.
    std::size_t blockLength;
    // In descriptor order, since the comparison below is sensitive to order and later code
    // addresses parameters by index.
    std::vector<std::string> paramNames;
};

// Every effect, with the parameters its catalogue descriptor yields.
const std::vector<CatalogueCase> kCases = {
    {1, "Mirror", "Basic", 0, {}},
    {2, "Flip", "Basic", 0, {}},
    {3, "Grayscale", "Basic", 0, {}},
    {4, "Rotate", "Basic", 4, {"Angle"}},
    {5, "Negative", "Color", 0, {}},
    {6, "Resample", "Special", 8, {"New X", "New Y"}},
    {7, "Dither", "Color", 1, {"Function"}},
    {8, "Crop", "Basic", 16, {"Left", "Top", "Right", "Bottom"}},
    {9, "Noise", "Special", 4, {"Level"}},
    {10, "Median", "Special", 4, {"Median"}},
    {11, "Gamma", "Color", 4, {"Gamma"}},
    {12, "Shift", "Color", 12, {"Red", "Green", "Blue"}},
    {13, "Thresh-hold", "Color", 1, {"Level"}},
    {14, "Colorize", "Color", 2, {"Hue", "Saturation"}},
    {15, "Lighten", "Color", 8, {"Level", "Contrast"}},
    {16, "Erode", "Special", 4, {"Level"}},
    {17, "Dilate", "Special", 4, {"Level"}},
};

TEST(EffectCatalogueTest, EveryEffectHasItsNameCategoryAndParameters)
{
    for (const CatalogueCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EffectName(c.type), c.name);
        EXPECT_EQ(EffectCategory(c.type), c.category);
        // The descriptor comes from the catalogue itself, so a mismatch below can lie in its text
        // or in how CreateEffect reads it.
        auto effect = CreateEffect(c.type, EffectDescriptor(c.type));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->type, c.type);
        EXPECT_EQ(effect->descriptor, EffectDescriptor(c.type));
        EXPECT_EQ(effect->BlockLength(), c.blockLength);
        std::vector<std::string> names;
        for (const EffectParam& param : effect->params)
            names.push_back(param.name);
        EXPECT_EQ(names, c.paramNames);
    }
}

TEST(EffectCatalogueTest, TypesOutsideTheCatalogueAreUnknown)
{
    // 0 and 18 are the direct neighbours of the table's range 1..17; the last value is the largest
    // that fits in 32 bits.
    for (EffectType type : {0u, 18u, 100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(EffectName(type), "Unknown Effect");
        EXPECT_EQ(EffectDescriptor(type), "");
        EXPECT_EQ(EffectCategory(type), "");
    }
}

TEST(EffectCatalogueTest, CategoriesListTheirEffectsInEditorOrder)
{
    EXPECT_EQ(EffectCategories(), (std::vector<std::string>{"Basic", "Color", "Special"}));
    // Within a category the types ascend, so Crop (8) follows Rotate (4) although other categories
    // own the numbers between.
    EXPECT_EQ(EffectsInCategory("Basic"), (std::vector<EffectType>{1, 2, 3, 4, 8}));
    EXPECT_EQ(EffectsInCategory("Color"), (std::vector<EffectType>{5, 7, 11, 12, 13, 14, 15}));
    EXPECT_EQ(EffectsInCategory("Special"), (std::vector<EffectType>{6, 9, 10, 16, 17}));
    EXPECT_TRUE(EffectsInCategory("Unknown").empty());
}

TEST(EffectCatalogueTest, SizeVariablesSetTheFrameDefaults)
{
    EffectVariables variables;
    variables.Set("width", 640);
    variables.Set("height", 480);

    auto crop = CreateEffect(kEffectCrop, EffectDescriptor(kEffectCrop), variables);
    ASSERT_NE(crop, nullptr);
    // -1 differs from each expected result, so an output that CopyParams leaves unwritten is
    // noticed.
    std::int32_t left = -1, top = -1, right = -1, bottom = -1;
    ASSERT_TRUE(CopyParams(*crop, {ParamOut(left), ParamOut(top), ParamOut(right),
                                   ParamOut(bottom)}));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 640);
    EXPECT_EQ(bottom, 480);
    // Bounds that depend on the frame are worked out per call, so the variables are passed again:
    // Left (index 0) reaches the width, Bottom (index 3) the height.
    EXPECT_EQ(ParamMaximum(*crop, 0, variables), 640);
    EXPECT_EQ(ParamMaximum(*crop, 3, variables), 480);

    auto resample = CreateEffect(kEffectResample, EffectDescriptor(kEffectResample), variables);
    ASSERT_NE(resample, nullptr);
    EXPECT_EQ(ParamValue(*resample, 0), 640);
    EXPECT_EQ(ParamValue(*resample, 1), 480);
    EXPECT_EQ(ParamMinimum(*resample, 1, variables), 1);

    // Without the variables the same descriptors start at 0.
    auto bare = CreateEffect(kEffectResample, EffectDescriptor(kEffectResample));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(ParamValue(*bare, 0), 0);
    EXPECT_EQ(ParamMaximum(*bare, 0), 0);
}

TEST(EffectCatalogueTest, RotateHoldsAFloatAndEffectsWithoutParametersCopyNothing)
{
    auto rotate = CreateEffect(kEffectRotate, EffectDescriptor(kEffectRotate));
    ASSERT_NE(rotate, nullptr);
    EXPECT_EQ(rotate->params[0].type, ParamType::Float);
    // 359.99 has no exact binary form, hence the tolerant comparison; 90.5 below is exact even as
    // a float, so plain equality works there.
    EXPECT_DOUBLE_EQ(ParamMaximum(*rotate, 0), 359.99);
    ASSERT_TRUE(SetParamValue(*rotate, 0, 90.5));
    float angle = 0;
    ASSERT_TRUE(CopyParams(*rotate, {ParamOut(angle)}));
    EXPECT_EQ(angle, 90.5f);

    auto negative = CreateEffect(kEffectNegative, EffectDescriptor(kEffectNegative));
    ASSERT_NE(negative, nullptr);
    EXPECT_TRUE(negative->params.empty());
    EXPECT_TRUE(negative->block.empty());
    // One output for an effect with no parameters is a mismatch, and the copy is refused.
    EXPECT_FALSE(CopyParams(*negative, {ParamOut(angle)}));
}

}  // namespace
}  // namespace stillwave
