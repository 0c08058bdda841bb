#include "effects/EffectCatalogue.h"

#include <array>
#include <cstddef>

#include <QImage>

#include "effects/Effect.h"
#include "imaging/ImageOps.h"

namespace stillwave {

namespace {

// Stored chains are outside input: an effect that would make the picture larger than this many
// pixels (a stored Resample of 100000 x 100000, or turns that keep growing the bounding box) is
// skipped rather than allowed to exhaust memory on every frame.
constexpr double kMaxResultPixels = 64.0 * 1024 * 1024;

bool FitsLimit(double width, double height)
{
    return width * height <= kMaxResultPixels;
}

// Each effect's operation. Parameters are read into zeroed locals of the catalogue's types: an
// effect stored with a different descriptor fills only what its own parameters cover, and the
// operation refuses values outside its range.
using ApplyFunction = void (*)(const Effect& effect, QImage& image, std::uint32_t noiseSeed);

// An effect whose one parameter, of type T, is the operation's one argument.
template <typename T, auto Operation>
void ApplyWithParam(const Effect& effect, QImage& image, std::uint32_t)
{
    T value{};
    CopyParams(effect, {ParamOut(value)});
    Operation(image, value);
}

void ApplyMirror(const Effect&, QImage& image, std::uint32_t) { imageops::Mirror(image); }
void ApplyFlip(const Effect&, QImage& image, std::uint32_t) { imageops::Flip(image); }
void ApplyGrayscale(const Effect&, QImage& image, std::uint32_t) { imageops::Grayscale(image); }
void ApplyNegative(const Effect&, QImage& image, std::uint32_t) { imageops::Negative(image); }

void ApplyRotate(const Effect& effect, QImage& image, std::uint32_t)
{
    float angle = 0.0F;
    CopyParams(effect, {ParamOut(angle)});
    // A turn at most doubles the area (the bounding box of a 45-degree turn).
    if (FitsLimit(2.0 * image.width(), image.height()))
        imageops::Rotate(image, angle);
}

void ApplyResample(const Effect& effect, QImage& image, std::uint32_t)
{
    std::int32_t width = 0, height = 0;
    CopyParams(effect, {ParamOut(width), ParamOut(height)});
    if (FitsLimit(width, height))
        imageops::Resample(image, width, height);
}

void ApplyDither(const Effect& effect, QImage& image, std::uint32_t)
{
    std::uint8_t ordered = 0;
    CopyParams(effect, {ParamOut(ordered)});
    imageops::Dither(image, ordered == 0 ? imageops::DitherMethod::ErrorDiffusion
                                         : imageops::DitherMethod::Ordered);
}

void ApplyCrop(const Effect& effect, QImage& image, std::uint32_t)
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    CopyParams(effect, {ParamOut(left), ParamOut(top), ParamOut(right), ParamOut(bottom)});
    imageops::Crop(image, left, top, right, bottom);
}

void ApplyNoise(const Effect& effect, QImage& image, std::uint32_t noiseSeed)
{
    std::int32_t level = 0;
    CopyParams(effect, {ParamOut(level)});
    imageops::Noise(image, level, noiseSeed);
}

void ApplyShift(const Effect& effect, QImage& image, std::uint32_t)
{
    std::int32_t red = 0, green = 0, blue = 0;
    CopyParams(effect, {ParamOut(red), ParamOut(green), ParamOut(blue)});
    imageops::Shift(image, red, green, blue);
}

void ApplyColorize(const Effect& effect, QImage& image, std::uint32_t)
{
    std::uint8_t hue = 0, saturation = 0;
    CopyParams(effect, {ParamOut(hue), ParamOut(saturation)});
    imageops::Colorize(image, hue, saturation);
}

void ApplyLighten(const Effect& effect, QImage& image, std::uint32_t)
{
    std::int32_t level = 0, contrast = 0;
    CopyParams(effect, {ParamOut(level), ParamOut(contrast)});
    imageops::Lighten(image, level, contrast);
}

struct CatalogueEntry {
    EffectType type;
    const char* name;
    const char* category;
    const char* descriptor;
    ApplyFunction apply;
};

constexpr std::size_t kEffectCount = kLastEffectType - kFirstEffectType + 1;

// One row per effect, in type order. The descriptors are stored with every effect of a chain,
// so their wording (spacing included) stays as it is.
constexpr std::array<CatalogueEntry, kEffectCount> kCatalogue{{
    {kEffectMirror, "Mirror", "Basic", "", ApplyMirror},
    {kEffectFlip, "Flip", "Basic", "", ApplyFlip},
    {kEffectGrayscale, "Grayscale", "Basic", "", ApplyGrayscale},
    {kEffectRotate, "Rotate", "Basic", "float Angle <0,359.99>", ApplyRotate},
    {kEffectNegative, "Negative", "Color", "", ApplyNegative},
    {kEffectResample, "Resample", "Special",
     "long New X <1,%width,%width>, long New Y<1,%height,%height>", ApplyResample},
    {kEffectDither, "Dither", "Color", "bool Function", ApplyDither},
    {kEffectCrop, "Crop", "Basic",
     "long Left <0,%width>, long Top <0,%height>, long Right <0,%width, %width>, "
     "long Bottom <0,%height, %height>",
     ApplyCrop},
    {kEffectNoise, "Noise", "Special", "long Level <0,1000>", ApplyNoise},
    {kEffectMedian, "Median", "Special", "long Median <1,8,1>",
     ApplyWithParam<std::int32_t, imageops::Median>},
    {kEffectGamma, "Gamma", "Color", "float Gamma <0,10,1>",
     ApplyWithParam<float, imageops::Gamma>},
    {kEffectShift, "Shift", "Color", "long Red <0,255>, long Green <0,255>, long Blue <0,255>",
     ApplyShift},
    {kEffectThreshold, "Thresh-hold", "Color", "uchar Level <0,255,128>",
     ApplyWithParam<std::uint8_t, imageops::Threshold>},
    {kEffectColorize, "Colorize", "Color", "uchar Hue <0,255,128>, uchar Saturation<0,255,128>",
     ApplyColorize},
    {kEffectLighten, "Lighten", "Color", "long Level <0,255,80>, long Contrast<0,255,128>",
     ApplyLighten},
    {kEffectErode, "Erode", "Special", "long Level <1,20,1>",
     ApplyWithParam<std::int32_t, imageops::Erode>},
    {kEffectDilate, "Dilate", "Special", "long Level <1,20,1>",
     ApplyWithParam<std::int32_t, imageops::Dilate>},
}};

constexpr bool CatalogueIsInTypeOrder()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        const CatalogueEntry& entry = kCatalogue[i];
        if (entry.type != kFirstEffectType + i || entry.apply == nullptr)
            return false;
    }
    return true;
}

// Find looks rows up by type: row i is type kFirstEffectType + i, and every row can be applied.
static_assert(CatalogueIsInTypeOrder(), "the effect catalogue does not match the effect types");

constexpr std::array<const char*, 3> kCategories{{"Basic", "Color", "Special"}};

const CatalogueEntry* Find(EffectType type)
{
    if (type < kFirstEffectType || type > kLastEffectType)
        return nullptr;
    return &kCatalogue[type - kFirstEffectType];
}

}  // namespace

std::string EffectName(EffectType type)
{
    const CatalogueEntry* entry = Find(type);
    return entry ? entry->name : "Unknown Effect";
}

std::string EffectDescriptor(EffectType type)
{
    const CatalogueEntry* entry = Find(type);
    return entry ? entry->descriptor : "";
}

std::string EffectCategory(EffectType type)
{
    const CatalogueEntry* entry = Find(type);
    return entry ? entry->category : "";
}

void ApplyEffect(const Effect& effect, QImage& image, std::uint32_t noiseSeed)
{
    if (const CatalogueEntry* entry = Find(effect.type))
        entry->apply(effect, image, noiseSeed);
}

std::vector<std::string> EffectCategories()
{
    return {kCategories.begin(), kCategories.end()};
}

std::vector<EffectType> EffectsInCategory(const std::string& category)
{
    std::vector<EffectType> types;
    for (const CatalogueEntry& entry : kCatalogue) {
        if (category == entry.category)
            types.push_back(entry.type);
    }
    return types;
}

}  // namespace stillwave
