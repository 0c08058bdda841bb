#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stillwave {

// How user texts become 7-bit message text that every server and reader takes: lines of at most
// 998 octets (RFC 5322, 2.1.1) ending in CR LF, non-ASCII as UTF-8 in RFC 2047 encoded words
// (headers), RFC 2231 parameters (file names) or quoted-printable (text parts). A text that is
// ASCII and already fits comes out unchanged.

inline constexpr std::size_t kMaxMessageLineLength = 998;

// Texts from the profile are bytes: UTF-8 when they are valid UTF-8, otherwise Latin-1 (what
// older versions wrote), which is converted to UTF-8 here.
std::string TextAsUtf8(std::string_view bytes);

bool IsAscii(std::string_view text);

// CR LF, a lone CR and a lone LF each become CR LF (text edits give bare LF).
std::string WithCrlfLineEnds(std::string_view text);

// The value of the unstructured header `name` ("Subject"), given as one line of UTF-8: as it is
// when ASCII and short enough; an ASCII text too long for one line folded before blanks; any
// other text as encoded words ("=?UTF-8?B?...?="), one per folded line. Unfolding and decoding
// give back exactly the text.
std::string HeaderValueText(std::string_view name, std::string_view value);

// A parameter of a Content-Type or Content-Disposition header that starts its own line after a
// tab: `attribute="value"` when the value is ASCII and fits, else RFC 2231 continuations of the
// value as UTF-8 (`attribute*0*=UTF-8''T%C3%BCr;` ...), one per folded line. The value must not
// hold quotes, backslashes or line ends.
std::string ParameterText(std::string_view attribute, std::string_view value);

// Quoted-printable (RFC 2045, 6.7) of a text with CR LF line ends: its line ends stay line ends,
// and no encoded line is longer than 76 characters.
std::string QuotedPrintable(std::string_view text);

// Every line of the text is at most `kMaxMessageLineLength` octets (not counting CR LF).
bool LinesFit(std::string_view text);

}  // namespace stillwave
