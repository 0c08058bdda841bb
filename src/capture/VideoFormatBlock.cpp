/*
 * Turns a picture size and fourcc into the bytes of a format block and back. Numbers pass through
 * PutBlockNumber and BlockNumberAt, so the byte order does not depend on the machine.
 * DeviceSettings lets DecodeVideoFormat vet the common fields before it looks at what follows
 * them, and AppendDeviceSettings rebuilds a block from its parts.
 */
#include "capture/VideoFormatBlock.h"

namespace stillwave {
namespace {

constexpr std::uint32_t kMagic = MakeFourcc('S', 'W', 'V', 'F');
constexpr std::uint32_t kLayoutVersion = 1;
constexpr std::uint32_t kSettingsVersion = 2;  // appends a device's own settings
constexpr std::size_t kSettingsOffset = kVideoFormatBlockSize + 8;

}  // namespace

void PutBlockNumber(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t BlockNumberAt(std::string_view in, std::size_t offset)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, so the bytes 80 02 00 00 give 0x0280, which is 640. The cast
    // keeps a byte of 0x80 or above from being sign-extended over the others.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]);
    return value;
}

std::string EncodeVideoFormat(const VideoFormat& format)
{
    std::string block;
    block.reserve(kVideoFormatBlockSize);
    PutBlockNumber(block, format.width);
    PutBlockNumber(block, format.height);
    PutBlockNumber(block, kMagic);
    PutBlockNumber(block, kLayoutVersion);
    PutBlockNumber(block, format.fourcc);
    return block;
}

bool DecodeVideoFormat(std::string_view block, VideoFormat& format)
{
    // The size is tested first because BlockNumberAt does not check its offset.
    if (block.size() < kVideoFormatBlockSize || BlockNumberAt(block, 8) != kMagic ||
        BlockNumberAt(block, 12) < kLayoutVersion)
        return false;
    const VideoFormat decoded{BlockNumberAt(block, 0), BlockNumberAt(block, 4),
                              BlockNumberAt(block, 16)};
    if (decoded.width == 0 || decoded.height == 0 || decoded.width > kMaxVideoSide ||
        decoded.height > kMaxVideoSide)
        return false;
    format = decoded;
    return true;
}

std::string AppendDeviceSettings(const std::string& block, std::uint32_t mark,
                                 std::string_view settings)
{
    // Cutting to the common fields drops settings the block already carries, so a second call
    // replaces them. A block that is too short comes back unchanged.
    std::string out = block.substr(0, kVideoFormatBlockSize);
    if (out.size() < kVideoFormatBlockSize)
        return block;
    // Keeps width, height and magic; the version is written anew and the fourcc copied back from
    // the input.
    out.resize(12);
    PutBlockNumber(out, kSettingsVersion);
    out.append(block, 16, 4);
    PutBlockNumber(out, mark);
    PutBlockNumber(out, static_cast<std::uint32_t>(settings.size()));
    out.append(settings);
    return out;
}

std::optional<std::string_view> DeviceSettings(std::string_view block, std::uint32_t mark)
{
    VideoFormat format;
    if (!DecodeVideoFormat(block, format) || BlockNumberAt(block, 12) < kSettingsVersion ||
        block.size() < kSettingsOffset || BlockNumberAt(block, kVideoFormatBlockSize) != mark)
        return std::nullopt;
    const std::uint32_t length = BlockNumberAt(block, kVideoFormatBlockSize + 4);
    // The size was checked above, so the subtraction cannot wrap: a block of 34 bytes allows a
    // length of up to 6.
    if (length > block.size() - kSettingsOffset)
        return std::nullopt;
    // The result points into the caller's bytes and is valid only as long as they are.
    return block.substr(kSettingsOffset, length);
}

std::string FourccText(std::uint32_t fourcc)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((fourcc >> shift) & 0xFF);
        // Bytes from 0x80 up fail this test whether char is signed (negative) or unsigned (above
        // 0x7F).
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
}

}  // namespace stillwave
