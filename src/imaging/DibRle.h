#pragma once

#include "imaging/DibDecoder.h"

namespace stillwave {

// Decodes RLE8 or RLE4 bits into `image`, which has the layout's size. Pixels the stream skips
// (with an end of line, a delta or an early end) keep palette colour 0; runs and deltas that reach
// past a row or the picture are cut there. False when the bytes end before the end-of-bitmap code.
bool DecodeDibRle(const DibLayout& layout, std::span<const std::uint8_t> data, QImage& image);

}  // namespace stillwave
