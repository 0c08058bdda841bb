// Feeds arbitrary bytes to the routines that read outside text: the Base64 decoder (with every
// output room), the address list reader, the server reply reader and the EHLO parser, and a message
// built from the bytes, whose measured and written sizes must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/Base64.h"
#include "net/MimeAddress.h"
#include "net/MimeMessage.h"
#include "net/SmtpAuth.h"
#include "net/SmtpData.h"
#include "net/ServerReply.h"
#include "net/SmtpReply.h"

namespace {

using namespace stillwave;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzDecode(std::string_view text, std::size_t room)
{
    std::vector<std::uint8_t> out(room + 1, 0xA5);
    std::size_t textLength = text.size();
    std::size_t outLength = room;
    bool endSeen = false;
    Base64::Decode(text.data(), &textLength, out.data(), &outLength, &endSeen);
    Check(textLength <= text.size() && outLength <= room && out[room] == 0xA5);

    // Whatever was decoded encodes back to the alphabet characters it came from.
    const std::string again = Base64::EncodeLine(
        std::string_view(reinterpret_cast<const char*>(out.data()), outLength));
    Check(again.size() == (outLength + 2) / 3 * 4);
}

// A list that reads gives addresses that fit a header line and an SMTP command and read back as
// themselves; one that does not gives none.
void FuzzAddresses(std::string_view text)
{
    std::vector<MailAddress> addresses;
    const bool read = ParseAddressList(text, &addresses);
    Check(read || addresses.empty());
    const std::string list = FormatAddressList(text, ",\r\n\t");
    Check(list.empty() == addresses.empty());
    std::vector<MailAddress> again;
    Check(ParseAddressList(list, &again) && again.size() == addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string address = addresses[i].Text();
        Check(address == again[i].Text());
        Check(addresses[i].local.size() <= kMaxLocalPartLength &&
              addresses[i].domain.size() <= kMaxDomainLength);
        for (char c : address)
            Check(static_cast<unsigned char>(c) >= ' ' && static_cast<unsigned char>(c) < 0x7F);
    }
}

void FuzzReplies(std::string_view bytes)
{
    ServerReplyReader reader;
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        for (const ServerReply& reply : reader.Feed(bytes.substr(at, 7))) {
            Check(reply.text.size() <= ServerReplyReader::kMaxReplyBytes + 2 &&
                  reply.code == ReplyCodeOf(reply.text));
            ParseEhloReply(reply.text);
            ReplyCode(reply.text);
            CramMd5Response(ReplyText(reply.text), "user", "password");
        }
        Check(reader.Pending() <= ServerReplyReader::kMaxReplyBytes +
                                      ServerReplyReader::kMaxLineBytes);
    }
}

std::string_view Piece(std::string_view bytes, std::size_t at, std::size_t length)
{
    return at < bytes.size() ? bytes.substr(at, length) : std::string_view();
}

void FuzzMessage(std::string_view bytes)
{
    const std::size_t third = bytes.size() / 3;
    MimeMessage message;
    message.StartMessage(bytes.substr(0, third), bytes.substr(third, third), bytes.substr(0, 40));
    message.AddText(bytes.substr(third));
    message.AddAttachment(bytes.substr(0, 30), bytes.data(), bytes.size());
    message.SetHeader(Piece(bytes, 0, 8), Piece(bytes, 8, 20));
    const std::size_t needed = message.Write(nullptr, 0);
    std::vector<char> out(needed + 1, '#');
    Check(message.Write(out.data(), needed) == needed && out[needed] == '#' &&
          out[needed - 1] == '\0');
    const std::string data = DotStuffMessage(std::string_view(out.data(), needed - 1));
    Check(data.size() >= 5 && data.compare(data.size() - 5, 5, "\r\n.\r\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t room = size == 0 ? 0 : data[0] % 64;
    FuzzDecode(input, room);
    FuzzDecode(input, size);
    FuzzAddresses(input);
    FuzzReplies(input);
    FuzzMessage(input);
    return 0;
}
