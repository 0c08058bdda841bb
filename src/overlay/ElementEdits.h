#pragma once

#include "overlay/OverlayElement.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// What the stored fields may hold when a person types into them. The record has fixed widths, so
// a number is bounded before it is stored, never cut to its low bits.
inline constexpr std::int32_t kMaxFontSize = 1000;  // font height and width, either sign
inline constexpr std::int32_t kMaxShadow = 200;     // shadow offset, either sign
inline constexpr std::uint32_t kMaxTranslucency = 10000;
inline constexpr std::int32_t kMaxTolerance = 255;  // chroma tolerances, 0 up

// A number as typed: optional blanks, a sign, decimal digits; reading stops at the first other
// character, so nothing readable is 0. Beyond 64 bits it saturates.
std::int64_t ReadDecimal(std::string_view text);

// The value bounded to [low, high]; `clamped` (when given) says whether it had to be.
std::int32_t BoundTo(std::int64_t value, std::int32_t low, std::int32_t high,
                     bool* clamped = nullptr);

// A translucency typed in percent ("12.345") as hundredths of a percent, truncated. Anything
// above 100 % and any negative entry is 10000, and `clamped` says so; unreadable text is 0.
std::uint32_t ReadTranslucency(std::string_view text, bool* clamped = nullptr);
// "%.2f" of the percentage.
std::string FormatTranslucency(std::uint32_t translucency);

// A text for a 1023-byte field: cut there, and never inside a UTF-8 sequence, so that a long text
// still reads as UTF-8 and not as Latin-1.
std::string_view CutToField(std::string_view utf8);

// The text layout rules between the centring bits: with FLAG_MULTILINE_CENTER the text is never
// clipped (DT_NOCLIP forced on); without it FLAG_ESCAPEMENT_CENTER means nothing and is cleared.
std::uint32_t ApplyCentringRules(std::uint32_t flags);

// The exclusive date styles in the order a list offers them, with the separator each brings.
struct DateStyle {
    const char* label;
    std::uint32_t bit;
    const char* separator;
};
std::span<const DateStyle> DateStyles();
// Index of the first style whose bit is set in `f1`, in the list's order; none when no style is.
std::optional<std::size_t> DateStyleIndex(std::uint32_t f1);
// Makes the style the element's only one and gives it that style's separator.
void ApplyDateStyle(OverlayElement& element, const DateStyle& style);

// Whether a file name has one of the picture extensions the overlays read (any case).
bool IsPictureFileName(std::string_view name);

// The pictures offered beside a picture element's Data: the folder is Data's own folder when Data
// is a file, Data itself when it is a folder or names nothing, the program folder when Data is
// empty. Only files with picture extensions, by name; `selected` is Data's file name when listed.
struct PictureFolder {
    std::string folder;
    std::vector<std::string> files;
    std::optional<std::size_t> selected;
};
PictureFolder ListPictureFolder(std::string_view data, std::string_view programFolder);

// Data after a file name was chosen from that list; empty when Data stays as it is (it already
// names that file, or names nothing that exists).
std::optional<std::string> DataForChosenPicture(std::string_view data, std::string_view choice);

}  // namespace stillwave
