#pragma once

#include "overlay/OverlayElement.h"

#include <QFont>
#include <QString>

#include <optional>
#include <string_view>

namespace stillwave {

// The font an element's font record asks for: face name, height (negative: character height in
// pixels; positive: cell height, ascent plus descent; 0: kDefaultPixelSize), weight (0 normal),
// italic, underline, strike-out, character width as a stretch of the natural width, and the
// family and quality hints. Rotation (escapement) is not part of a QFont; TextPainter applies it.
// Empty when the record names no face or asks for an impossible size.
std::optional<QFont> FontFromRecord(const FontRecord& record);

// The record for a font chosen by the user: face name, character height in pixels (stored
// negative, as FontFromRecord reads it; at most kMaxFontSize), weight, italic, underline and
// strike-out. Width and rotation are 0: the caller keeps its own rotation.
FontRecord RecordFromFont(const QFont& font);

inline constexpr int kDefaultPixelSize = 16;

// Element texts are bytes: UTF-8 when they are valid UTF-8, otherwise Latin-1, so that texts
// written by older versions in a single-byte code page still show their accented letters.
QString TextToQString(std::string_view text);

}  // namespace stillwave
