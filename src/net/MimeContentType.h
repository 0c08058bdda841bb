#pragma once

#include <string_view>

namespace stillwave {

// The content type of an attachment, chosen by its file name's extension (any letter case): the
// first row of the type table whose extension is a prefix of the file's, so "jardiff" reads as
// "jar" and "movie" as "mov". A name without extension is compared as a whole.
// "application/octet-stream" when no row matches.
std::string_view ContentTypeForFile(std::string_view fileName);

}  // namespace stillwave
