#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/MimePart.h"

namespace stillwave {

// A multipart/mixed e-mail held in memory: the top part (message headers and the preamble for
// readers without MIME), then text and attachment parts, written out as one text.
//
// The written message is 7-bit with CR LF line ends and no line longer than 998 octets, whatever
// the texts given (MimeText.h): texts are taken as UTF-8 when valid, else as Latin-1.
//
// Header values given from outside (subject, SetHeader, file names) cannot add header lines:
// CR and LF in them become spaces, and a file name loses its quotes and backslashes.
class MimeMessage {
public:
    static constexpr std::uint32_t kPriority = 3;

    // Drops every part and makes the top part with a fresh boundary. To and from are address
    // lists (MimeAddress.h), written as their addresses alone; one that holds no address or
    // cannot be read leaves its header out, as does an empty subject.
    MimePart* StartMessage(std::string_view to, std::string_view from, std::string_view subject);
    // A text/plain part; the text ends at its first zero byte, and every line end becomes CR LF.
    // ASCII whose lines fit goes 7bit (charset iso-8859-1); other text quoted-printable, in
    // UTF-8 when it is not ASCII. Refused for an empty text or before StartMessage.
    bool AddText(std::string_view text);
    // An attachment, Base64-encoded, typed by the file name's extension. `flags` bit 0 adds
    // the disposition header that names the file. Refused before StartMessage.
    bool AddAttachment(std::string_view fileName, const void* data, std::size_t length,
                       std::uint32_t flags = MimePart::kAttachment);
    // Sets a header of the top part ("X-Unsent"). Refused before StartMessage.
    bool SetHeader(std::string_view name, std::string_view text);
    void Clear();

    // Writes the message and a terminating zero byte. A message of the top part alone gets an
    // empty part after the preamble, as a multipart message needs one. Without a buffer: returns the bytes
    // needed, terminator included. With one: returns the bytes written, terminator included,
    // or 0 (writing nothing) when `capacity` is too small.
    std::size_t Write(char* buffer, std::size_t capacity) const;
    // The written message without its terminator.
    std::string Write() const;

    const std::vector<MimePart>& Parts() const { return parts_; }
    const std::string& Boundary() const { return boundary_; }
    // A header value of the top part, or null.
    const std::string* TopHeader(std::string_view name) const;

private:
    std::vector<MimePart> parts_;
    std::string boundary_;
};

}  // namespace stillwave
