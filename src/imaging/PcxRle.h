#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace stillwave {

// Reads PCX pixel bytes: a byte with its two top bits set repeats the next byte (its low six bits
// times); any other byte stands for itself. A run may go on into the next line, so the reader
// keeps what is left of it between calls. Uncompressed data is copied as it is.
class PcxRleReader {
public:
    PcxRleReader(std::span<const std::uint8_t> data, bool encoded) : data_(data), encoded_(encoded)
    {
    }

    // Fills `count` bytes; false when the data ends first.
    bool Fill(std::uint8_t* out, std::size_t count);

private:
    std::span<const std::uint8_t> data_;
    bool encoded_;
    std::size_t pos_ = 0;
    std::size_t runLeft_ = 0;
    std::uint8_t runValue_ = 0;
};

}  // namespace stillwave
