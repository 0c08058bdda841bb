#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// One complete reply of a command-and-reply server (FTP, SMTP).
struct ServerReply {
    unsigned code = 0;       // the number its first line starts with; 0 when it has none
    std::string text;        // its lines as received, each ended with CR LF
    bool truncated = false;  // a line was cut or lines were dropped to keep within the bounds
};

// Gathers the bytes a server sends into whole replies. A reply is one line
//   250 Deleted
// or several, the first with a hyphen after its code and the last with the same code and none:
//   220-Welcome
//   220-Uploads go to /incoming
//    150 users online
//   220 Ready
// The lines between may hold anything, a number of their own included; only the opening code
// followed by no hyphen ends the reply. A read may hold several replies, or part of one.
//
// Memory stays bounded whatever the server sends: a line longer than kMaxLineBytes keeps only its
// start, a reply longer than kMaxReplyBytes only its first lines (the reply is then marked
// truncated). Lines end at CR, LF or CR LF; blank lines are dropped.
class ServerReplyReader {
public:
    static constexpr std::size_t kMaxLineBytes = 2048;
    static constexpr std::size_t kMaxReplyBytes = 16384;

    // The replies the bytes complete, in order.
    std::vector<ServerReply> Feed(std::string_view bytes);
    // Forgets a reply begun but not ended.
    void Clear();
    // Bytes held for the reply not yet ended.
    std::size_t Pending() const { return line_.size() + reply_.size(); }

private:
    void EndLine(std::vector<ServerReply>* replies);

    std::string line_;
    std::string reply_;
    bool cut_ = false;       // something of the pending reply was dropped
    bool open_ = false;      // a "xyz-" line opened a multi-line reply
    unsigned openCode_ = 0;  // its code
};

// A line ends a reply on its own when it starts with a number (after blanks) that no hyphen
// follows: "220 Ready" and "220" do, "220-Welcome" and "Welcome" do not.
bool IsFinalReplyLine(std::string_view line);

// The number at the start of a reply (blanks skipped); 0 when there is none.
unsigned ReplyCodeOf(std::string_view text);

// The decimal number at `pos`, moving past all its digits; a run of more than six digits counts
// as 1000000, so no reply text can overflow it.
unsigned ReadReplyNumber(std::string_view text, std::size_t* pos);

// The reply text without its last line end, as the event log and error texts show it.
std::string_view WithoutLineEnd(std::string_view text);

}  // namespace stillwave
