#pragma once

#include <QString>

#include <cstdint>

namespace stillwave {

class ConfigTree;
enum class SettingId : std::uint16_t;

// A text setting for an edit box: UTF-8 when valid, else Latin-1 (what older versions wrote).
// `wholeText` reads past the customary 1023 bytes, for texts that may be longer.
QString SettingText(const ConfigTree& tree, SettingId id, bool wholeText = false);

// An edit box read as an unsigned decimal: its leading digits, 0 when there are none, the
// largest 32-bit value when they name more.
std::uint32_t UnsignedDecimal(const QString& text);
// The same with 64 bits, so a caller can tell a number past 32 bits from the largest one.
std::uint64_t UnsignedDecimal64(const QString& text);

}  // namespace stillwave
