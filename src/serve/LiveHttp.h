#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace stillwave {

// The small pieces of HTTP the live view server writes and reads itself.
namespace live_http {

// Every part of the stream ends with "\r\n--" kBoundary; a client finds each picture by it.
inline constexpr char kBoundary[] = "stillwaveframe";
inline constexpr char kStreamType[] = "multipart/x-mixed-replace;boundary=stillwaveframe";
inline constexpr char kSessionCookie[] = "stillwave_live";

// Whether an address to listen on reaches this machine alone: 127.0.0.0/8, ::1, "localhost".
// Anything else, "0.0.0.0" and "::" included, reaches beyond it.
bool IsLoopbackAddress(std::string_view address);

// The token of an "Authorization: Bearer TOKEN" header (scheme in any letter case); none for
// any other header.
std::optional<std::string> BearerToken(std::string_view authorization);

// "Sun, 03 Jan 2027 14:05:00 GMT".
std::string HttpDate(std::time_t at);

// What goes before each picture of the stream: the boundary line (with the line end that ends
// the previous picture, except before the first) and the part's headers.
std::string PartHeader(std::size_t jpegBytes, bool first);

// Whether an If-None-Match header names `etag` (a list, or "*").
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

// Text for HTML: & < > " ' escaped.
std::string HtmlEscaped(std::string_view text);

}  // namespace live_http
}  // namespace stillwave
