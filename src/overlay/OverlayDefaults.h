#pragma once

#include "overlay/OverlayElement.h"

#include <cstdint>
#include <string_view>

namespace stillwave {

// Resets the element to what a newly placed element of this kind starts with: a zero-size box at
// the click point, the box filled with the inactive-caption colour (given by the caller, which
// knows the desktop palette), and the kind's own text, font, layout and picture-folder defaults.
// Every other stored field is zero; the loaded file name, picture and chain are left alone.
void MakeElementDefaults(OverlayElement& element, ElementType kind, std::int32_t x,
                         std::int32_t y, std::string_view programFolder,
                         std::uint32_t inactiveCaptionColor);

}  // namespace stillwave
