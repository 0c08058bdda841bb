#pragma once

#include "overlay/OverlayElement.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace stillwave {

// An element record taken from the clipboard, where any program may have put any bytes under the
// element's type. Only a block of exactly one record is read, and its fields are held to what an
// overlay file's element may hold: both texts end within 1023 bytes, the box is ordered and
// between 15 and 16384 pixels on a side, font sizes stay within 1000 pixels.
std::optional<OverlayElement::Record> BoundPastedRecord(const std::uint8_t* bytes,
                                                        std::size_t size);

}  // namespace stillwave
