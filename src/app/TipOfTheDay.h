#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stillwave {

// The built-in tips, one per line with CR LF line ends.
std::string_view BuiltInTips();

// Walks a tips text by byte offset. The offset is what the per-user store keeps as "FilePos", so
// the next start goes on with the tip after the last one shown.
class TipCursor {
public:
    static constexpr std::size_t kMaxTipLength = 1023;

    TipCursor(std::string_view text, long long storedOffset);

    // The tip at the offset, leaving the offset after it. Bytes that are neither zero nor
    // printable are skipped first; at the end of the text (or a zero byte) it starts again from
    // the first tip. Only printable bytes are copied, up to a zero byte, CR or LF.
    std::string Next();

    std::size_t Offset() const { return offset_; }
    bool HasText() const { return !text_.empty(); }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
};

}  // namespace stillwave
