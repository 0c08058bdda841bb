#pragma once

#include <cstdint>
#include <string>

#include "net/NamedValueList.h"

namespace stillwave {

// One part of a multipart message: its header lines, in order, and its body.
struct MimePart {
    // The part is an attachment: it has a "Content-Disposition" header.
    static constexpr std::uint32_t kAttachment = 0x1;
    // The body is written Base64-encoded (every attachment, whatever its other flags).
    static constexpr std::uint32_t kBase64 = 0x100;

    static constexpr std::size_t kMaxTextLength = 1023;  // content type, file name

    NamedValueList headers;
    std::string contentType;
    std::string fileName;
    std::uint32_t flags = 0;
    std::string body;
};

}  // namespace stillwave
