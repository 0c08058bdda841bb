/*
 * Checks a list of picture effects: editing it, running it over a QImage, and writing it to and
 * reading it from configuration text. Each test builds its own chain, usually sets parameters
 * through SetParams, and compares either pixels or stored text. Expected pictures come from
 * QImage's own functions or from direct imageops calls, so the chain is not measured against
 * itself. Where parameters depend on the picture's size, SetSizeVariables is called before
 * AddEffect.
 */
#include "effects/EffectChain.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/ImageOps.h"

namespace stillwave {
namespace {

// A small picture whose every pixel differs, so any move of pixels shows.
QImage DistinctImage(int width, int height)
{
    // Pixel (1, 2) becomes red 10, green 40, blue 13. qRgba keeps eight bits per channel, so
    // colours wrap in a wide picture: red at x = 26 is 260 - 256 = 4. The 352 by 288 picture below
    // is used for its size alone.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(10 * x, 20 * y, 7 * x + 3 * y, 255));
    }
    return image;
}

QImage Mirrored(const QImage& image)
{
    // Qt's own left-to-right mirroring serves as the independent reference for the chain's mirror
    // effect.
    return image.mirrored(true, false);
}

// Configuration text from lines, each ended by CR LF.
std::string Text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::vector<EffectType> Types(const EffectChain& chain)
{
    std::vector<EffectType> types;
    for (std::size_t i = 0; i < chain.Count(); ++i)
        types.push_back(chain.At(i)->type);
    return types;
}

std::vector<std::uint8_t> Block(const Effect& effect)
{
    // Only the first BlockLength() bytes are taken, so whatever else the block array holds plays
    // no part in a comparison.
    return {effect.block.begin(), effect.block.begin() + effect.BlockLength()};
}

// Value i goes to parameter i, and later parameters keep their defaults. ASSERT_TRUE needs a void
// function and leaves only this helper: a refused value fails the test, but the caller carries on
// with its next line.
void SetParams(Effect& effect, const std::vector<double>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(SetParamValue(effect, i, values[i]));
}

TEST(EffectChainTest, ListOperationsKeepOrder)
{
    EffectChain chain;
    // These pointers are used again after more effects are added and moved, so an effect must keep
    // its address while the list around it changes.
    Effect* mirror = chain.AddEffect(kEffectMirror);
    Effect* flip = chain.AddEffect(kEffectFlip);
    Effect* gamma = chain.AddEffect(kEffectGamma);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(Types(chain), (std::vector<EffectType>{1, 2, 11}));

    EXPECT_FALSE(chain.MoveEffectUp(mirror));    // already first
    EXPECT_FALSE(chain.MoveEffectDown(gamma));   // already last
    // From 1, 2, 11, moving gamma up gives 1, 11, 2; moving mirror down then gives 11, 1, 2.
    EXPECT_TRUE(chain.MoveEffectUp(gamma));
    EXPECT_TRUE(chain.MoveEffectDown(mirror));
    EXPECT_EQ(Types(chain), (std::vector<EffectType>{11, 1, 2}));

    EffectChain other;
    // This effect has the same type as one in the chain, so its refusal shows that removal goes by
    // the object itself and not by its type.
    Effect* foreign = other.AddEffect(kEffectFlip);
    EXPECT_FALSE(chain.RemoveEffect(foreign));
    EXPECT_FALSE(chain.RemoveEffect(nullptr));
    EXPECT_TRUE(chain.RemoveEffect(flip));
    EXPECT_EQ(Types(chain), (std::vector<EffectType>{11, 1}));

    chain.ClearChain();
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(chain.At(0), nullptr);
}

TEST(EffectChainTest, AddedEffectsTakeSizeVariables)
{
    EffectChain chain;
    // The order matters: the new effect takes its first two parameters, 352 and 288, from the size
    // set here.
    chain.SetSizeVariables(DistinctImage(352, 288));
    Effect* resample = chain.AddEffect(kEffectResample);
    ASSERT_NE(resample, nullptr);
    EXPECT_EQ(ParamValue(*resample, 0), 352.0);
    EXPECT_EQ(ParamValue(*resample, 1), 288.0);
}

TEST(EffectChainTest, MirrorTwiceGivesTheOriginal)
{
    const QImage original = DistinctImage(5, 3);
    EffectChain chain;
    chain.AddEffect(kEffectMirror);
    // QImage shares its pixels until one side writes, so the chain works on a picture of its own
    // and original stays fit for comparison.
    QImage once = original;
    ASSERT_TRUE(chain.ApplyChain(once));
    EXPECT_EQ(once, Mirrored(original));

    // The chain now holds two mirrors and is run on a fresh copy, so the result is two mirrorings
    // in one pass.
    chain.AddEffect(kEffectMirror);
    QImage twice = original;
    ASSERT_TRUE(chain.ApplyChain(twice));
    EXPECT_EQ(twice, original);
}

// Frame after frame of one size, the chain works in one buffer of its own: no new working copy
// per frame, the frames themselves untouched, and a share of an earlier result that the caller
// still holds is never written over.
TEST(EffectChainTest, CopiesOfAStreamOfFramesReuseOneBuffer)
{
    EffectChain chain;
    chain.AddEffect(kEffectMirror);
    // RGB32 differs from the ARGB32 that the chain returns, so this frame has to be converted on
    // its way into the buffer.
    const QImage camera = DistinctImage(5, 3).convertToFormat(QImage::Format_RGB32);
    // Turned upside down, this frame differs from the camera's, so a stale result would show. The
    // pixel with alpha 0x40 at (1, 2) must turn up at (3, 2) after mirroring a row of five.
    QImage translucent = DistinctImage(5, 3).mirrored(false, true);
    translucent.setPixel(1, 2, qRgba(1, 2, 3, 0x40));

    const QImage& first = chain.ApplyToCopy(camera);
    ASSERT_EQ(first.format(), QImage::Format_ARGB32);
    EXPECT_EQ(first, Mirrored(camera.convertToFormat(QImage::Format_ARGB32)));
    // constBits() does not detach, whereas bits() could make a deep copy and so change the very
    // address being compared.
    const uchar* const buffer = first.constBits();

    // Everything about first has to be checked before this call, because the same buffer now
    // receives the next frame.
    const QImage& second = chain.ApplyToCopy(translucent);
    EXPECT_EQ(second.constBits(), buffer);
    EXPECT_EQ(second, Mirrored(translucent));  // alpha carried through as it was
    EXPECT_EQ(camera, DistinctImage(5, 3).convertToFormat(QImage::Format_RGB32));

    // The extra share means the next call may not write into this buffer. The check on held fails
    // if the chain draws over it all the same.
    const QImage held = second;  // shares the chain's buffer
    const QImage& third = chain.ApplyToCopy(camera);
    EXPECT_EQ(held, Mirrored(translucent));
    EXPECT_EQ(third, Mirrored(camera.convertToFormat(QImage::Format_ARGB32)));

    // A picture one pixel wide is its own mirror image, so this checks a change of size without
    // needing a separate reference.
    EXPECT_EQ(chain.ApplyToCopy(DistinctImage(1, 4)), DistinctImage(1, 4));
    EXPECT_TRUE(chain.ApplyToCopy(QImage()).isNull());
}

TEST(EffectChainTest, CropKeepsTheTopLeftQuarter)
{
    const QImage original = DistinctImage(8, 6);
    EffectChain chain;
    chain.SetSizeVariables(original);
    Effect* crop = chain.AddEffect(kEffectCrop);
    ASSERT_NE(crop, nullptr);
    // The third and fourth values are edges that are not included: 0, 0, 4, 3 keeps columns 0 to 3
    // and rows 0 to 2, which is 4 by 3 pixels.
    SetParams(*crop, {0, 0, 4, 3});
    QImage image = original;
    ASSERT_TRUE(chain.ApplyChain(image));
    EXPECT_EQ(image.size(), QSize(4, 3));
    // QImage equality also compares the pixel format, so the result is brought to the original's
    // format first.
    EXPECT_EQ(image.convertToFormat(original.format()), original.copy(0, 0, 4, 3));
}

// Each type runs its own operation with its parameters in descriptor order.
TEST(EffectChainTest, EveryEffectRunsItsOperationWithItsParameters)
{
    using namespace imageops;
    // Each row pairs a type and its parameters with the direct call that should give the same
    // picture. This proves that the type reaches the right operation with its values in the right
    // order, not that the operation itself is right. Unequal values such as 20, 40, 60 make
    // swapped parameters show.
    const struct {
        EffectType type;
        std::vector<double> params;
        std::function<bool(QImage&)> operation;
    } cases[] = {
        {kEffectMirror, {}, [](QImage& i) { return Mirror(i); }},
        {kEffectFlip, {}, [](QImage& i) { return Flip(i); }},
        {kEffectGrayscale, {}, [](QImage& i) { return Grayscale(i); }},
        {kEffectRotate, {30}, [](QImage& i) { return Rotate(i, 30); }},
        {kEffectNegative, {}, [](QImage& i) { return Negative(i); }},
        {kEffectResample, {6, 5}, [](QImage& i) { return Resample(i, 6, 5); }},
        {kEffectDither, {0}, [](QImage& i) { return Dither(i, DitherMethod::ErrorDiffusion); }},
        {kEffectDither, {1}, [](QImage& i) { return Dither(i, DitherMethod::Ordered); }},
        {kEffectCrop, {1, 2, 7, 5}, [](QImage& i) { return Crop(i, 1, 2, 7, 5); }},
        {kEffectNoise, {500}, [](QImage& i) { return Noise(i, 500, 1); }},  // first application
        {kEffectMedian, {3}, [](QImage& i) { return Median(i, 3); }},
        {kEffectGamma, {1.5}, [](QImage& i) { return Gamma(i, 1.5); }},
        {kEffectShift, {20, 40, 60}, [](QImage& i) { return Shift(i, 20, 40, 60); }},
        {kEffectThreshold, {100}, [](QImage& i) { return Threshold(i, 100); }},
        {kEffectColorize, {30, 200}, [](QImage& i) { return Colorize(i, 30, 200); }},
        {kEffectLighten, {80, 140}, [](QImage& i) { return Lighten(i, 80, 140); }},
        {kEffectErode, {2}, [](QImage& i) { return Erode(i, 2); }},
        {kEffectDilate, {2}, [](QImage& i) { return Dilate(i, 2); }},
    };
    const QImage original = DistinctImage(8, 6);
    for (const auto& c : cases) {
        // A new chain for each row keeps the noise row on its first application, where the direct
        // call's last argument is 1; an effect left from an earlier row would also alter the
        // picture.
        EffectChain chain;
        chain.SetSizeVariables(original);
        Effect* effect = chain.AddEffect(c.type);
        ASSERT_NE(effect, nullptr) << EffectName(c.type);
        SetParams(*effect, c.params);
        QImage applied = original;
        ASSERT_TRUE(chain.ApplyChain(applied));
        QImage expected = original;
        ASSERT_TRUE(c.operation(expected)) << EffectName(c.type);
        EXPECT_EQ(applied, expected) << EffectName(c.type);
    }
}

TEST(EffectChainTest, SkippedAndRefusedEffectsLetTheRestRun)
{
    const QImage original = DistinctImage(4, 4);
    EffectChain chain;
    chain.AppendEffect(CreateEffect(99, "long Level <0,10,5>"));  // unknown type
    // The mirror comes last on purpose: the result equals a plain mirroring only if the three
    // effects before it leave the picture alone and do not stop the run. ApplyChain still returns
    // true.
    Effect* crop = chain.AddEffect(kEffectCrop);
    SetParams(*crop, {3, 3, 100, 100});  // outside the picture: refused
    Effect* resample = chain.AddEffect(kEffectResample);
    SetParams(*resample, {1000000, 1000000});  // far too large: skipped
    chain.AddEffect(kEffectMirror);

    QImage image = original;
    ASSERT_TRUE(chain.ApplyChain(image));
    EXPECT_EQ(image, Mirrored(original));

    // A null picture makes ApplyChain fail, while a chain with no effects succeeds and changes
    // nothing.
    QImage missing;
    EXPECT_FALSE(chain.ApplyChain(missing));
    EffectChain empty;
    image = original;
    EXPECT_TRUE(empty.ApplyChain(image));
    EXPECT_EQ(image, original);
}

TEST(EffectChainTest, StoredTextOfTwoEffects)
{
    EffectChain chain;
    Effect* gamma = chain.AddEffect(kEffectGamma);
    SetParams(*gamma, {1.5});  // 0x3FC00000
    chain.AddEffect(kEffectNegative);

    const std::string rule = ";" + std::string(65, '-');
    // The four bytes of 1.5 are stored lowest first: 00 00 C0 3F. The last is the printable
    // character '?', so it stands unescaped and the line ends in %00%00%C0?. Spaces are written as
    // %20. The second effect has no parameters and therefore gets no third line.
    const std::string expected = Text({"; Configuration File", ";", "", rule, "[F(0)]", rule, ";",
                                       "1:FunctionType=#11",
                                       "2:FunctionDescription=>float%20Gamma%20<0,10,1>",
                                       "3:FunctionParams=>%00%00%C0?", "", rule, "[F(1)]", rule,
                                       ";", "1:FunctionType=#5"}) +
                                 "2:FunctionDescription=>\r\n";
    EXPECT_EQ(chain.ChainToText(), expected);

    // An empty chain still writes the two heading lines, without any group.
    EXPECT_EQ(EffectChain().ChainToText(), Text({"; Configuration File", ";"}));
}

struct ReadCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<EffectType> types;
    std::vector<std::uint8_t> lastBlock;  // the last effect's parameter block
};

// In the first row the default 67305985 is 0x04030201, stored as 01 02 03 04. The text supplies AA
// BB and a closing zero, which replace three bytes and leave the 04. In the fourth row only
// [Other] has both entries in the expected form: the first group lacks a type, the second a
// description, and the last gives its description with prefix 3 instead of 2.
const std::vector<ReadCase> kReadCases = {
    {"short params keep the default after the copied zero",
     {"[F(0)]", "1:FunctionType=#16", "2:FunctionDescription=>long%20L%20<0,1e9,67305985>",
      "3:FunctionParams=>%AA%BB"},
     {16},
     {0xAA, 0xBB, 0x00, 0x04}},
    {"long params are cut to the block",
     {"[F(0)]", "1:FunctionType=#16", "2:FunctionDescription=>long%20L",
      "3:FunctionParams=>%01%02%03%04%05%06"},
     {16},
     {1, 2, 3, 4}},
    {"no params keep the defaults",
     {"[x]", "1:FunctionType=#16", "2:FunctionDescription=>long%20L%20<0,20,7>"},
     {16},
     {7, 0, 0, 0}},
    {"groups without type or description are skipped, any name is read",
     {"[F(0)]", "2:FunctionDescription=>", "[F(1)]", "1:FunctionType=#1", "[Other]",
      "1:FunctionType=#2", "2:FunctionDescription=>", "[F(3)]", "1:FunctionType=#3",
      "3:FunctionDescription=>%00"},
     {2},
     {}},
    {"unknown types are kept",
     {"[F(0)]", "1:FunctionType=#4000", "2:FunctionDescription=>uchar%20A"},
     {4000},
     {0}},
    {"text that is no configuration gives an empty chain", {"\x01\xff garbage", "=>"}, {}, {}},
};

TEST(EffectChainTest, ReadsStoredGroups)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        EffectChain chain;
        chain.AddEffect(kEffectMirror);  // replaced by what is read
        chain.ChainFromText(Text(c.lines));
        EXPECT_EQ(Types(chain), c.types);
        // With no effects, Count() - 1 would wrap round to a huge index, so the block is compared
        // only where effects are expected.
        if (!c.types.empty()) {
            EXPECT_EQ(Block(*chain.At(chain.Count() - 1)), c.lastBlock);
        }
    }
}

TEST(EffectChainTest, StoredDescriptorWinsOverTheCatalogue)
{
    EffectChain chain;
    // The type number still supplies the name Erode, but the descriptor and its limits, 0 and
    // 1000, come from the stored text.
    chain.ChainFromText(Text({"[F(0)]", "1:FunctionType=#16",
                              "2:FunctionDescription=>long%20Level%20<0,1000>"}));
    ASSERT_EQ(chain.Count(), 1u);
    const Effect& erode = *chain.At(0);
    EXPECT_EQ(EffectName(erode.type), "Erode");
    EXPECT_EQ(erode.descriptor, "long Level <0,1000>");
    EXPECT_EQ(ParamMinimum(erode, 0), 0.0);
    EXPECT_EQ(ParamMaximum(erode, 0), 1000.0);
}

TEST(EffectChainTest, GroupsApplyInFileOrder)
{
    // F(1) keeps the left half of the picture and comes first; F(0) then mirrors it.
    const std::string rule = ";" + std::string(65, '-');
    // The parameter bytes are four numbers, lowest byte first: 0, 0, 2, 4. On a 4 by 4 picture
    // that keeps columns 0 and 1, which are then mirrored. Run in number order instead, the mirror
    // would come first and the crop would keep columns 3 and 2.
    EffectChain chain;
    chain.ChainFromText(Text({"; Configuration File", ";", "", rule, "[F(1)]", rule, ";",
                              "1:FunctionType=#8", "2:FunctionDescription=>long%20L,long%20T,"
                              "long%20R,long%20B",
                              "3:FunctionParams=>%00%00%00%00%00%00%00%00%02%00%00%00%04%00%00%00",
                              "", rule, "[F(0)]", rule, ";", "1:FunctionType=#1",
                              "2:FunctionDescription=>"}));
    EXPECT_EQ(Types(chain), (std::vector<EffectType>{8, 1}));

    const QImage original = DistinctImage(4, 4);
    QImage image = original;
    ASSERT_TRUE(chain.ApplyChain(image));
    EXPECT_EQ(image.convertToFormat(original.format()), Mirrored(original.copy(0, 0, 2, 4)));
}

TEST(EffectChainTest, RoundTripThroughSettings)
{
    EffectChain saved;
    Effect* gamma = saved.AddEffect(kEffectGamma);
    SetParams(*gamma, {1.5});
    saved.AddEffect(kEffectNegative);
    // A type outside the catalogue with text and binary fields shows that saving depends on the
    // descriptor and not on knowing the type.
    saved.AppendEffect(CreateEffect(77, "str[5] Name, bin[3] Raw"));

    ConfigTree tree;
    Settings settings(tree);
    ASSERT_TRUE(saved.SaveToSettings(settings));
    EXPECT_EQ(settings.Binary(SettingId::PreImgFx), saved.ChainToText());

    EffectChain loaded;
    ASSERT_TRUE(loaded.LoadFromSettings(settings));
    ASSERT_EQ(loaded.Count(), saved.Count());
    // Types, descriptors and blocks are compared one by one so that a failure points to the part
    // lost; equal text alone would not say which.
    for (std::size_t i = 0; i < saved.Count(); ++i) {
        EXPECT_EQ(loaded.At(i)->type, saved.At(i)->type);
        EXPECT_EQ(loaded.At(i)->descriptor, saved.At(i)->descriptor);
        EXPECT_EQ(Block(*loaded.At(i)), Block(*saved.At(i)));
    }
    EXPECT_EQ(loaded.ChainToText(), saved.ChainToText());

    // A missing or empty value leaves the chain as it was.
    ConfigTree other;
    EXPECT_FALSE(loaded.LoadChain(other, kSettingsGroup, "PreImgFx"));
    // Length 0 with a null pointer creates an entry that exists but holds nothing, unlike the
    // missing entry tried just before.
    other.SetValue(other.GetGroup(kSettingsGroup), "PreImgFx",
                   static_cast<std::uint32_t>(ValueKind::Binary), 0, nullptr);
    EXPECT_FALSE(loaded.LoadChain(other, kSettingsGroup, "PreImgFx"));
    EXPECT_EQ(loaded.Count(), saved.Count());

    // Another group and entry name in the same tree shows that a chain can be stored apart from
    // the main setting, whose empty entry does not get in the way.
    ASSERT_TRUE(saved.SaveChain(other, "Overlay 1", "ImageFx"));
    EffectChain overlay;
    ASSERT_TRUE(overlay.LoadChain(other, "Overlay 1", "ImageFx"));
    EXPECT_EQ(overlay.ChainToText(), saved.ChainToText());
}

}  // namespace
}  // namespace stillwave
