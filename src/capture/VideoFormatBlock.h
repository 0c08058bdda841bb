#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

// The format block a capture device hands out and takes back; the profile stores it byte for
// byte as "VideoFormat", so the layout never changes meaning. All numbers little-endian:
//
//   offset 0   uint32  width in pixels
//   offset 4   uint32  height in pixels
//   offset 8   4 bytes magic "SWVF"
//   offset 12  uint32  layout version (1)
//   offset 16  uint32  fourcc of the pixel layout the device delivers
// Version 2 appends the settings a device keeps of its own (a block without them stays
// version 1):
//   offset 20  uint32  the device's mark, telling whose settings follow
//   offset 24  uint32  their length n
//   offset 28  n bytes the settings, in the device's own layout
//
// Later versions only append fields, so a reader takes the fields it knows from any block with
// the magic, a version of at least 1 and at least 20 bytes. Anything else (a block written by
// another program, a truncated one) is refused.
struct VideoFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fourcc = 0;

    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

inline constexpr std::size_t kVideoFormatBlockSize = 20;
// Larger sides are refused: nothing downstream can hold a picture that big.
inline constexpr std::uint32_t kMaxVideoSide = 16384;

constexpr std::uint32_t MakeFourcc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

std::string EncodeVideoFormat(const VideoFormat& format);
// False, leaving `format` untouched, for a foreign or damaged block or a size of 0 or above
// kMaxVideoSide.
bool DecodeVideoFormat(std::string_view block, VideoFormat& format);

// A number as every number of a block is stored (uint32, little-endian); reading needs four
// bytes at `offset`.
void PutBlockNumber(std::string& out, std::uint32_t value);
std::uint32_t BlockNumberAt(std::string_view in, std::size_t offset);

// The block with a device's own settings appended under its mark (version 2).
std::string AppendDeviceSettings(const std::string& block, std::uint32_t mark,
                                 std::string_view settings);
// The settings a block carries under `mark`; none for a block without settings, with another
// device's, or one too short for the length it states.
std::optional<std::string_view> DeviceSettings(std::string_view block, std::uint32_t mark);

// The four characters of a fourcc, non-printable bytes shown as '?'.
std::string FourccText(std::uint32_t fourcc);

}  // namespace stillwave
