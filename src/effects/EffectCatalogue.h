#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QImage;

namespace stillwave {

struct Effect;

// Effect type numbers are stored in effect chains: a number never changes meaning, and new
// effects take new numbers.
using EffectType = std::uint32_t;

inline constexpr EffectType kEffectMirror = 1;
inline constexpr EffectType kEffectFlip = 2;
inline constexpr EffectType kEffectGrayscale = 3;
inline constexpr EffectType kEffectRotate = 4;
inline constexpr EffectType kEffectNegative = 5;
inline constexpr EffectType kEffectResample = 6;
inline constexpr EffectType kEffectDither = 7;
inline constexpr EffectType kEffectCrop = 8;
inline constexpr EffectType kEffectNoise = 9;
inline constexpr EffectType kEffectMedian = 10;
inline constexpr EffectType kEffectGamma = 11;
inline constexpr EffectType kEffectShift = 12;
inline constexpr EffectType kEffectThreshold = 13;
inline constexpr EffectType kEffectColorize = 14;
inline constexpr EffectType kEffectLighten = 15;
inline constexpr EffectType kEffectErode = 16;
inline constexpr EffectType kEffectDilate = 17;

inline constexpr EffectType kFirstEffectType = kEffectMirror;
inline constexpr EffectType kLastEffectType = kEffectDilate;

// "Unknown Effect" for a type outside the catalogue.
std::string EffectName(EffectType type);
// The catalogue's parameter descriptor; empty for an unknown type.
std::string EffectDescriptor(EffectType type);
// "Basic", "Color" or "Special"; empty for an unknown type.
std::string EffectCategory(EffectType type);

// Runs the operation of the effect's type over the picture with the parameters the effect holds
// (read by its own descriptor, which may differ from the catalogue's). A type outside the
// catalogue does nothing: it stays in its chain untouched. `noiseSeed` varies Noise from one
// application to the next.
void ApplyEffect(const Effect& effect, QImage& image, std::uint32_t noiseSeed);

// The editor's categories in display order, and the effects of one category in display order.
std::vector<std::string> EffectCategories();
std::vector<EffectType> EffectsInCategory(const std::string& category);

}  // namespace stillwave
