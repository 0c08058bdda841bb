#include "imaging/WmfFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace stillwave {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;      // the standard header, 9 words
constexpr std::size_t kRecordHeaderSize = 6;  // size in words (32 bits), function (16 bits)
constexpr std::uint32_t kEndOfFileWords = 3;
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr double kPointsPerInch = 72.0;

std::uint16_t U16At(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::int16_t S16At(std::span<const std::uint8_t> data, std::size_t at)
{
    return static_cast<std::int16_t>(U16At(data, at));
}

std::uint32_t U32At(std::span<const std::uint8_t> data, std::size_t at)
{
    return U16At(data, at) | (std::uint32_t{U16At(data, at + 2)} << 16);
}

void PutU32(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

}  // namespace

MetafileKind IdentifyMetafile(std::span<const std::uint8_t> data)
{
    if (data.size() >= 44 && U32At(data, 0) == 1 && std::memcmp(data.data() + 40, " EMF", 4) == 0)
        return MetafileKind::Emf;
    if (data.size() >= 4 && U32At(data, 0) == kPlaceableKey)
        return MetafileKind::Wmf;
    if (data.size() >= kHeaderSize && (U16At(data, 0) == 1 || U16At(data, 0) == 2)
        && U16At(data, 2) == kHeaderSize / 2)
        return MetafileKind::Wmf;
    return MetafileKind::Other;
}

bool PrepareWmf(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& prepared,
                WmfPage& page, std::string& error)
{
    std::size_t header = 0;
    if (data.size() >= 4 && U32At(data, 0) == kPlaceableKey) {
        if (data.size() < kPlaceableSize)
            return Fail(error, "Corrupt WMF file");
        if (U16At(data, 14) == 0)
            return Fail(error, "Corrupt WMF file: no units per inch");
        header = kPlaceableSize;
    }
    if (data.size() < header + kHeaderSize)
        return Fail(error, "Corrupt WMF file");
    const std::uint16_t type = U16At(data, header);
    if ((type != 1 && type != 2) || U16At(data, header + 2) != kHeaderSize / 2)
        return Fail(error, "Not a WMF file");

    std::uint32_t largestWords = kEndOfFileWords;
    bool originSet = false;
    double originX = 0, originY = 0;
    std::size_t at = header + kHeaderSize;
    for (;;) {
        if (data.size() - at < kRecordHeaderSize)
            return Fail(error, "Premature end of WMF file");
        const std::uint32_t words = U32At(data, at);
        const std::uint16_t function = U16At(data, at + 4);
        if (function == 0)
            break;
        if (words < kEndOfFileWords)
            return Fail(error, "Corrupt WMF record");
        if (words > (data.size() - at) / 2)
            return Fail(error, "Premature end of WMF file");
        largestWords = std::max(largestWords, words);
        if (function == kSetWindowOrg && words >= 5 && !originSet) {
            originY = S16At(data, at + 6);
            originX = S16At(data, at + 8);
            originSet = true;
        }
        at += std::size_t{words} * 2;
    }

    page = WmfPage();
    if (header != 0) {
        const double scale = kPointsPerInch / U16At(data, 14);
        page.placeable = true;
        page.left = (S16At(data, 6) - originX) * scale;
        page.top = (S16At(data, 8) - originY) * scale;
        page.right = (S16At(data, 10) - originX) * scale;
        page.bottom = (S16At(data, 12) - originY) * scale;
        if (page.left > page.right)
            std::swap(page.left, page.right);
        if (page.top > page.bottom)
            std::swap(page.top, page.bottom);
    }

    // The end-of-file record is written as the renderer expects it: exactly three words.
    prepared.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at));
    prepared.insert(prepared.end(), {3, 0, 0, 0, 0, 0});
    PutU32(prepared, header + 6, static_cast<std::uint32_t>((prepared.size() - header) / 2));
    PutU32(prepared, header + 12, largestWords);
    return true;
}

}  // namespace stillwave
