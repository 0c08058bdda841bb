#include "capture/VideoFormatBlock.h"

namespace stillwave {
namespace {

constexpr std::uint32_t kMagic = MakeFourcc('S', 'W', 'V', 'F');
constexpr std::uint32_t kLayoutVersion = 1;

void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t GetU32(std::string_view in, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

std::string EncodeVideoFormat(const VideoFormat& format)
{
    std::string block;
    block.reserve(kVideoFormatBlockSize);
    PutU32(block, format.width);
    PutU32(block, format.height);
    PutU32(block, kMagic);
    PutU32(block, kLayoutVersion);
    PutU32(block, format.fourcc);
    return block;
}

bool DecodeVideoFormat(std::string_view block, VideoFormat& format)
{
    if (block.size() < kVideoFormatBlockSize || GetU32(block, 8) != kMagic ||
        GetU32(block, 12) < kLayoutVersion)
        return false;
    const VideoFormat decoded{GetU32(block, 0), GetU32(block, 4), GetU32(block, 16)};
    if (decoded.width == 0 || decoded.height == 0 || decoded.width > kMaxVideoSide ||
        decoded.height > kMaxVideoSide)
        return false;
    format = decoded;
    return true;
}

std::string FourccText(std::uint32_t fourcc)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((fourcc >> shift) & 0xFF);
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
}

}  // namespace stillwave
