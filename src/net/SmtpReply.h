#pragma once

#include <array>
#include <string>
#include <string_view>

namespace stillwave {

// The three-digit code an SMTP reply line starts with ("354 End data with <CR><LF>.<CR><LF>"
// gives 354), or 0 when it does not start with three digits.
int ReplyCode(std::string_view reply);

// Authentication mechanisms, numbered as the settings store them.
enum class SmtpAuthMethod : int { None = 0, Plain = 1, Login = 2, DigestMd5 = 3, CramMd5 = 4 };

// What an EHLO reply says about STARTTLS, PIPELINING (RFC 2920) and logging in: whether it has an AUTH line (also the old "AUTH="
// form) and which mechanisms that line names. Only AUTH lines count, so a host name such as
// "login.example.org" names no mechanism.
struct SmtpCapabilities {
    bool authSeen = false;
    bool startTls = false;  // a "250-STARTTLS" line
    bool pipelining = false;  // a "250-PIPELINING" line: commands may go out in groups
    std::array<bool, 5> methods{};  // indexed by SmtpAuthMethod

    bool Has(SmtpAuthMethod method) const { return methods[static_cast<int>(method)]; }
};
SmtpCapabilities ParseEhloReply(std::string_view reply);

// The method to try first or next: the strongest usable one at or below `from` that the server
// offers (DIGEST-MD5 is never used); None when there is none.
SmtpAuthMethod StrongestOffered(const SmtpCapabilities& capabilities, SmtpAuthMethod from);

// The text after the code of the reply's last line, without its line end
// ("334 VXNlcm5hbWU6\r\n" gives "VXNlcm5hbWU6").
std::string_view ReplyText(std::string_view reply);

}  // namespace stillwave
