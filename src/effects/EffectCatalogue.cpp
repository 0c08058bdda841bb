#include "effects/EffectCatalogue.h"

#include <array>

namespace stillwave {

namespace {

struct CatalogueEntry {
    EffectType type;
    const char* name;
    const char* category;
    const char* descriptor;
};

// One row per effect, in type order. The descriptors are stored with every effect of a chain,
// so their wording (spacing included) stays as it is.
constexpr std::array<CatalogueEntry, 17> kCatalogue{{
    {kEffectMirror, "Mirror", "Basic", ""},
    {kEffectFlip, "Flip", "Basic", ""},
    {kEffectGrayscale, "Grayscale", "Basic", ""},
    {kEffectRotate, "Rotate", "Basic", "float Angle <0,359.99>"},
    {kEffectNegative, "Negative", "Color", ""},
    {kEffectResample, "Resample", "Special",
     "long New X <1,%width,%width>, long New Y<1,%height,%height>"},
    {kEffectDither, "Dither", "Color", "bool Function"},
    {kEffectCrop, "Crop", "Basic",
     "long Left <0,%width>, long Top <0,%height>, long Right <0,%width, %width>, "
     "long Bottom <0,%height, %height>"},
    {kEffectNoise, "Noise", "Special", "long Level <0,1000>"},
    {kEffectMedian, "Median", "Special", "long Median <1,8,1>"},
    {kEffectGamma, "Gamma", "Color", "float Gamma <0,10,1>"},
    {kEffectShift, "Shift", "Color", "long Red <0,255>, long Green <0,255>, long Blue <0,255>"},
    {kEffectThreshold, "Thresh-hold", "Color", "uchar Level <0,255,128>"},
    {kEffectColorize, "Colorize", "Color", "uchar Hue <0,255,128>, uchar Saturation<0,255,128>"},
    {kEffectLighten, "Lighten", "Color", "long Level <0,255,80>, long Contrast<0,255,128>"},
    {kEffectErode, "Erode", "Special", "long Level <1,20,1>"},
    {kEffectDilate, "Dilate", "Special", "long Level <1,20,1>"},
}};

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
