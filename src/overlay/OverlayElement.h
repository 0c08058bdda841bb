#pragma once

#include "platform/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace stillwave {

class DibImage;
class EffectChain;
struct DecodedPicture;

// What an element draws. Values are stored in overlay files as "Type"; any other value is kept and
// saved unchanged but draws nothing.
enum class ElementType : std::uint32_t {
    None = 0,
    Text = 1,
    Time = 2,
    Date = 3,
    Rectangle = 4,
    Picture = 5,
    Watermark = 6,
};

// Option bits of `F1`. Several kinds reuse the same bit values.
namespace overlay_option {
inline constexpr std::uint32_t OPT_GMT = 0x2;
inline constexpr std::uint32_t OPT_BACKGROUND = 0x4;
inline constexpr std::uint32_t TIME_24_HOUR = 0x10000;
inline constexpr std::uint32_t TIME_ANALOG = 0x20000;
inline constexpr std::uint32_t DATE_SHORT_NAMES = 0x10000;
inline constexpr std::uint32_t DATE_LONG_NAMES = 0x20000;
inline constexpr std::uint32_t DATE_US_LONG_YEAR = 0x40000;
inline constexpr std::uint32_t DATE_US_SHORT_YEAR = 0x80000;
inline constexpr std::uint32_t DATE_EU_LONG_YEAR = 0x100000;
inline constexpr std::uint32_t DATE_EU_SHORT_YEAR = 0x200000;
inline constexpr std::uint32_t DATE_INTERNET = 0x400000;
inline constexpr std::uint32_t DATE_STYLE_MASK = 0x7F0000;  // the exclusive date styles
inline constexpr std::uint32_t DATE_CALENDAR = 0x10000000;
inline constexpr std::uint32_t IMAGE_TRANSPARENT = 0x10000;
inline constexpr std::uint32_t IMAGE_REAL_SIZE = 0x20000;
}  // namespace overlay_option

// Text layout bits of `Flags`: the low 20 bits are the classic text-drawing format bits, the two
// above them the program's own.
namespace text_format {
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_RIGHT = 0x2;
inline constexpr std::uint32_t DT_TOP = 0x0;
inline constexpr std::uint32_t DT_VCENTER = 0x4;
inline constexpr std::uint32_t DT_BOTTOM = 0x8;
inline constexpr std::uint32_t DT_WORDBREAK = 0x10;
inline constexpr std::uint32_t DT_SINGLELINE = 0x20;
inline constexpr std::uint32_t DT_EXPANDTABS = 0x40;
inline constexpr std::uint32_t DT_TABSTOP = 0x80;
inline constexpr std::uint32_t DT_NOCLIP = 0x100;
inline constexpr std::uint32_t DT_EXTERNALLEADING = 0x200;
inline constexpr std::uint32_t DT_CALCRECT = 0x400;
inline constexpr std::uint32_t DT_NOPREFIX = 0x800;
inline constexpr std::uint32_t DT_EDITCONTROL = 0x2000;
inline constexpr std::uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr std::uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr std::uint32_t DT_RTLREADING = 0x20000;
inline constexpr std::uint32_t FLAG_MULTILINE_CENTER = 0x100000;
inline constexpr std::uint32_t FLAG_ESCAPEMENT_CENTER = 0x200000;
}  // namespace text_format

// The 60-byte font record kept with every element: five little-endian 32-bit values, eight bytes
// and a 32-byte face name. The face name read from outside need not be terminated; FaceName()
// never reads past its 32 bytes.
struct FontRecord {
    static constexpr std::size_t kSize = 60;
    static constexpr std::size_t kFaceNameSize = 32;

    std::int32_t height = 0;  // 0: the font's default size
    std::int32_t width = 0;   // character width, 0 natural
    std::int32_t escapement = 0;  // text rotation in tenths of a degree
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, kFaceNameSize> faceName{};

    std::string_view FaceName() const;
    void SetFaceName(std::string_view name);  // cut to 31 bytes, always terminated
    std::array<std::uint8_t, kSize> ToBytes() const;
    static FontRecord FromBytes(const std::uint8_t* bytes);  // exactly kSize bytes
};

// A zero-terminated text field of a fixed 1024 bytes. Set() cuts to 1023 bytes; View() stops at
// the first zero or at the end of the field, so a field filled from outside without a terminator
// is still read safely.
class TextField {
public:
    static constexpr std::size_t kSize = 1024;

    std::string_view View() const;
    void Set(std::string_view text);
    void Clear() { bytes_.fill(0); }
    bool IsEmpty() const { return bytes_[0] == 0; }
    const std::array<char, kSize>& Bytes() const { return bytes_; }
    std::array<char, kSize>& Bytes() { return bytes_; }

private:
    std::array<char, kSize> bytes_{};
};

// What a file looked like when it was looked at: absent, or its identity, type, size and times.
// Two equal stamps mean the file did not change in between (appearing, being rewritten, replaced
// or given other permissions all change the stamp).
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// One overlay element. The stored fields mirror the 3224-byte little-endian record that overlay
// clipboards exchange (ToRecord/FromRecord); the run-time fields (prepared picture, effect chain,
// list links) live only in memory. An element owns its prepared picture and its effect chain.
class OverlayElement {
public:
    static constexpr std::size_t kRecordSize = 3224;
    using Record = std::array<std::uint8_t, kRecordSize>;

    OverlayElement();
    ~OverlayElement();
    OverlayElement(const OverlayElement&) = delete;
    OverlayElement& operator=(const OverlayElement&) = delete;

    // The record of the stored fields; handle and link slots are written as zero.
    Record ToRecord() const;
    // Replaces the stored fields by a record's (handles and links in it are ignored; the loaded
    // file name and the picture/chain this element owns are left alone). Texts without a
    // terminator are kept as bytes and read safely.
    void FromRecord(const Record& record);

    ElementType Kind() const { return static_cast<ElementType>(Type); }
    bool IsTextKind() const;  // text, time or date

    // Stored fields, named after their keys.
    std::uint32_t Type = 0;
    std::uint32_t F1 = 0;
    Rect rect;  // "Rect": the box in frame pixels, right and bottom exclusive
    TextField Extra;
    TextField Data;
    FontRecord Font;
    std::uint32_t TransparentColor = 0;  // 0x00BBGGRR
    std::uint32_t Color = 0;
    std::uint32_t BackgroundColor = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Translucency = 0;  // 0..10000: 0 opaque, 10000 invisible
    std::int32_t ChromaPositive = 0;
    std::int32_t ChromaNegative = 0;
    std::int32_t Shadow = 0;
    Rect Scale;  // the frame rectangle Rect is expressed in; zero until first drawn

    // Run-time fields, kept in the record's slots only as far as the layout needs them.
    TextField loadedFile;  // picture file last loaded successfully; not saved
    std::uint32_t F1AtLastLoad = 0;
    std::unique_ptr<DibImage> picture;  // prepared by the drawing pass
    std::unique_ptr<DecodedPicture> decoded;  // its file as last decoded, before the chain
    std::unique_ptr<EffectChain> chain;  // "ImageFx"
    // Which element this is for as long as the set lives, whatever its fields become: given by
    // the set when the element is added and kept by undo and redo (0: not in a set yet).
    std::uint32_t serial = 0;

    // How the drawing pass made `picture`, so that it is made again only when one of these no
    // longer holds. The loaded size is loadedFile's picture after its effect chain (what a
    // real-size element draws at); the drawn size is what the whole picture was scaled to; the
    // part is the piece of that drawing lying on the surface, in the drawing's coordinates, and
    // is all that `picture` holds.
    std::int32_t loadedWidth = 0;
    std::int32_t loadedHeight = 0;
    std::int32_t drawnWidth = 0;
    std::int32_t drawnHeight = 0;
    Rect preparedPart;
    // The file of the last attempt that could not be loaded, as it was then (empty: none). It is
    // not tried again, nor reported again, until Data names another file or this one changes.
    std::string failedFile;
    FileStamp failedStamp;
};

}  // namespace stillwave
