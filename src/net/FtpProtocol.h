#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// One complete server reply: the code of its first line and its text as received (lines end in
// CR LF), cut to FtpReplyReader::kMaxReplyBytes.
struct FtpReply {
    unsigned code = 0;
    std::string text;
};

// Splits the bytes of a control connection into replies. A reply ends with its final line (see
// IsFinalReplyLine); the lines of a multi-line reply, and a reply split over several reads, are
// collected first. Memory stays bounded whatever the server sends: a line longer than
// kMaxLineBytes keeps only its start, a reply longer than kMaxReplyBytes only its first lines.
class FtpReplyReader {
public:
    static constexpr std::size_t kMaxLineBytes = 2048;
    static constexpr std::size_t kMaxReplyBytes = 4096;

    // The replies the bytes complete, in order.
    std::vector<FtpReply> Feed(std::string_view bytes);
    void Clear();

private:
    void EndLine(std::vector<FtpReply>* replies);

    std::string line_;
    std::string reply_;
};

// A line ends a reply when it starts with a number (after blanks) that is not followed by a
// hyphen: "220 Ready" and "220" do, "220-Welcome" and "Welcome" do not.
bool IsFinalReplyLine(std::string_view line);

// The number at the start of a reply (blanks skipped); 0 when there is none.
unsigned FtpReplyCode(std::string_view text);

// Reads a passive-mode reply such as
//   227 Entering Passive Mode (192,168,1,5,19,137)
// into its host text ("192.168.1.5") and port (5001). Without a parenthesis the numbers after
// the reply code are read. False when the reply does not hold six numbers, or a port byte
// exceeds 255.
bool ParsePassiveReply(std::string_view reply, std::string* host, std::uint16_t* port);

// "PORT a,b,c,d,p1,p2\r\n" for an IPv4 address in network order and a port.
std::string PortCommand(std::uint32_t address, std::uint16_t port);

// The text after the last "/" or "\" of a path.
std::string FileNamePart(std::string_view path);
// The text before the last "/" or "\"; empty without one, or when it is the first character.
std::string DirectoryPart(std::string_view path);

// Whether a command argument holds a line break, which would end the command early and start
// another one chosen by whoever supplied the text.
bool HasLineBreak(std::string_view text);

// "Error Code: <code>\r\n<text>" as the event log shows socket and login failures.
std::string ErrorCodeMessage(std::int32_t code);

}  // namespace stillwave
