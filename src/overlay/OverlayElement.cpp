#include "overlay/OverlayElement.h"

#include "frame/DibImage.h"
#include "effects/EffectChain.h"
#include "overlay/DecodedPicture.h"
#include "overlay/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace stillwave {

namespace {

using namespace record_bytes;

// Offsets of the element record. The handle and link slots (3204, 3208, 3216, 3220) only ever
// hold zeros outside the running program.
namespace offset {
constexpr std::size_t Type = 0;
constexpr std::size_t F1 = 4;
constexpr std::size_t Rect = 8;
constexpr std::size_t Extra = 24;
constexpr std::size_t Data = 1048;
constexpr std::size_t LoadedFile = 2072;
constexpr std::size_t Font = 3096;
constexpr std::size_t TransparentColor = 3156;
constexpr std::size_t Color = 3160;
constexpr std::size_t BackgroundColor = 3164;
constexpr std::size_t Flags = 3168;
constexpr std::size_t Translucency = 3172;
constexpr std::size_t ChromaPositive = 3176;
constexpr std::size_t ChromaNegative = 3180;
constexpr std::size_t Shadow = 3184;
constexpr std::size_t Scale = 3188;
constexpr std::size_t F1AtLastLoad = 3212;
}  // namespace offset

static_assert(offset::Extra + TextField::kSize == offset::Data);
static_assert(offset::LoadedFile + TextField::kSize == offset::Font);
static_assert(offset::Font + FontRecord::kSize == offset::TransparentColor);
static_assert(offset::Scale + kRectSize + 8 == offset::F1AtLastLoad);
static_assert(offset::F1AtLastLoad + 12 == OverlayElement::kRecordSize);

void PutText(std::uint8_t* out, const TextField& text)
{
    std::memcpy(out, text.Bytes().data(), TextField::kSize);
}

void GetText(const std::uint8_t* in, TextField& text)
{
    std::memcpy(text.Bytes().data(), in, TextField::kSize);
}

}  // namespace

std::string_view FontRecord::FaceName() const
{
    const auto end = std::find(faceName.begin(), faceName.end(), '\0');
    return std::string_view(faceName.data(), static_cast<std::size_t>(end - faceName.begin()));
}

void FontRecord::SetFaceName(std::string_view name)
{
    faceName.fill('\0');
    const std::size_t count = std::min(name.size(), kFaceNameSize - 1);
    std::copy_n(name.data(), count, faceName.data());
}

std::array<std::uint8_t, FontRecord::kSize> FontRecord::ToBytes() const
{
    std::array<std::uint8_t, kSize> out{};
    PutI32(&out[0], height);
    PutI32(&out[4], width);
    PutI32(&out[8], escapement);
    PutI32(&out[12], orientation);
    PutI32(&out[16], weight);
    out[20] = italic;
    out[21] = underline;
    out[22] = strikeOut;
    out[23] = charSet;
    out[24] = outPrecision;
    out[25] = clipPrecision;
    out[26] = quality;
    out[27] = pitchAndFamily;
    std::memcpy(&out[28], faceName.data(), kFaceNameSize);
    return out;
}

FontRecord FontRecord::FromBytes(const std::uint8_t* bytes)
{
    FontRecord font;
    font.height = GetI32(bytes);
    font.width = GetI32(bytes + 4);
    font.escapement = GetI32(bytes + 8);
    font.orientation = GetI32(bytes + 12);
    font.weight = GetI32(bytes + 16);
    font.italic = bytes[20];
    font.underline = bytes[21];
    font.strikeOut = bytes[22];
    font.charSet = bytes[23];
    font.outPrecision = bytes[24];
    font.clipPrecision = bytes[25];
    font.quality = bytes[26];
    font.pitchAndFamily = bytes[27];
    std::memcpy(font.faceName.data(), bytes + 28, kFaceNameSize);
    return font;
}

std::string_view TextField::View() const
{
    const void* zero = std::memchr(bytes_.data(), '\0', kSize);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes_.data()) : kSize;
    return std::string_view(bytes_.data(), length);
}

void TextField::Set(std::string_view text)
{
    bytes_.fill('\0');
    std::copy_n(text.data(), std::min(text.size(), kSize - 1), bytes_.data());
}

OverlayElement::OverlayElement() = default;
OverlayElement::~OverlayElement() = default;

bool OverlayElement::IsTextKind() const
{
    const ElementType kind = Kind();
    return kind == ElementType::Text || kind == ElementType::Time || kind == ElementType::Date;
}

OverlayElement::Record OverlayElement::ToRecord() const
{
    Record record{};
    std::uint8_t* out = record.data();
    PutU32(out + offset::Type, Type);
    PutU32(out + offset::F1, F1);
    PutRect(out + offset::Rect, rect);
    PutText(out + offset::Extra, Extra);
    PutText(out + offset::Data, Data);
    PutText(out + offset::LoadedFile, loadedFile);
    const auto font = Font.ToBytes();
    std::memcpy(out + offset::Font, font.data(), font.size());
    PutU32(out + offset::TransparentColor, TransparentColor);
    PutU32(out + offset::Color, Color);
    PutU32(out + offset::BackgroundColor, BackgroundColor);
    PutU32(out + offset::Flags, Flags);
    PutU32(out + offset::Translucency, Translucency);
    PutI32(out + offset::ChromaPositive, ChromaPositive);
    PutI32(out + offset::ChromaNegative, ChromaNegative);
    PutI32(out + offset::Shadow, Shadow);
    PutRect(out + offset::Scale, Scale);
    PutU32(out + offset::F1AtLastLoad, F1AtLastLoad);
    return record;
}

void OverlayElement::FromRecord(const Record& record)
{
    const std::uint8_t* in = record.data();
    Type = GetU32(in + offset::Type);
    F1 = GetU32(in + offset::F1);
    rect = GetRect(in + offset::Rect);
    GetText(in + offset::Extra, Extra);
    GetText(in + offset::Data, Data);
    Font = FontRecord::FromBytes(in + offset::Font);
    TransparentColor = GetU32(in + offset::TransparentColor);
    Color = GetU32(in + offset::Color);
    BackgroundColor = GetU32(in + offset::BackgroundColor);
    Flags = GetU32(in + offset::Flags);
    Translucency = GetU32(in + offset::Translucency);
    ChromaPositive = GetI32(in + offset::ChromaPositive);
    ChromaNegative = GetI32(in + offset::ChromaNegative);
    Shadow = GetI32(in + offset::Shadow);
    Scale = GetRect(in + offset::Scale);
    F1AtLastLoad = GetU32(in + offset::F1AtLastLoad);
}

}  // namespace stillwave
