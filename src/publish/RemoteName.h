#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

// Longest remote name we send, and longest folder or file name inside it: every server we talk
// to takes these, and a pattern gone wrong ("%c" repeated) is caught before it reaches one.
inline constexpr std::size_t kMaxRemoteNameBytes = 512;
inline constexpr std::size_t kMaxRemoteSegmentBytes = 255;

// Whether `name` is safe to hand to a destination as the name of a picture: relative to the
// destination's folder, '/'-separated, without an empty, "." or ".." segment, without a
// backslash (a separator on some servers) or control character, and within the bounds above.
// A name coming from a setting or a spool file is checked before it is used, as it decides
// where on the server a write lands. On refusal `reason` (when given) says why, naming
// `setting`, the key the name came from.
bool CheckRemoteName(std::string_view name, std::string_view setting, std::string* reason);

// The archive name of a picture taken at `localTime`: the strftime pattern of "ArchiveName"
// ("archive/%Y/%m/%d/cam-%H%M%S.jpg") with its fields filled in. None, with the reason, when
// the pattern is malformed (a lone '%' at its end) or the name it gives fails CheckRemoteName.
std::optional<std::string> ExpandArchiveName(std::string_view pattern, const std::tm& localTime,
                                             std::string* reason);

}  // namespace stillwave
