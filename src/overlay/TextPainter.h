#pragma once

#include "overlay/OverlayElement.h"
#include "platform/Rect.h"

#include <QFont>

#include <cstdint>
#include <optional>
#include <string_view>

class QPainter;
class QString;

namespace stillwave {

class FrameSurface;

// Draws and measures one element's text with the classic text-drawing format bits (an element's
// `Flags`) on a surface. Made for one element and one drawing. Every draw leaves the surface's
// painting state as it found it.
//
// The format bits mean what they always meant: horizontal alignment; vertical alignment of a
// single line (several lines always start at the top); word breaks; single line; expanded tabs;
// clipping to the box unless DT_NOCLIP; "&" marking an underlined letter unless DT_NOPREFIX;
// path and end ellipsis; right-to-left reading. With FLAG_MULTILINE_CENTER the measured block is
// centred in the box, and with FLAG_ESCAPEMENT_CENTER as well a rotated block turns about its own
// centre. A rotated font turns the text about the reference corner of its laid-out block.
class TextPainter {
public:
    static constexpr std::uint32_t kDefaultFormat = 0x115;
    static constexpr std::int64_t kNoColor = -1;
    static constexpr std::uint32_t kFormatMask = 0xFFFFF;  // the classic bits

    // The font of a record. An empty face name drops the font (the surface's own is used) and
    // succeeds; a record that cannot give a font fails and keeps the old one.
    bool SetFont(const FontRecord& record);
    void SetFormat(std::uint32_t format) { format_ = format; }
    // 0x00BBGGRR, or kNoColor to keep the surface's text colour (black).
    void SetColor(std::int64_t color) { color_ = color; }
    void SetMargins(int horizontal, int vertical);

    bool HasFont() const { return font_.has_value(); }
    std::int32_t Escapement() const { return font_ ? escapement_ : 0; }

    bool Draw(FrameSurface& surface, std::string_view text, const Rect& box) const;
    // The box shrunk by the margins, its right and bottom moved to bound the text as it would be
    // laid out (the width given by the box when words break).
    bool Measure(FrameSurface& surface, std::string_view text, Rect& box) const;

    // Where a rotated w x h block's reference corner moves so that the block turns about its own
    // centre; escapement in tenths of a degree, counter-clockwise.
    static void EscapementShift(std::int64_t width, std::int64_t height, std::int32_t escapement,
                                std::int64_t& dx, std::int64_t& dy);

private:
    void Prepare(QPainter& painter) const;
    Rect Inner(const Rect& box) const;
    void MeasureWith(QPainter& painter, const QString& text, std::uint32_t format,
                     Rect& box) const;
    void DrawWith(QPainter& painter, const QString& text, std::uint32_t format,
                  const Rect& box) const;

    std::optional<QFont> font_;
    std::int32_t escapement_ = 0;
    int marginX_ = 1;
    int marginY_ = 1;
    std::uint32_t format_ = kDefaultFormat;
    std::int64_t color_ = kNoColor;
};

}  // namespace stillwave
