#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// The host part of the "Domain" setting: the first of the prefixes "www.", "ftp.",
// "http://www.", "ftp://ftp.", "ftp://www.", "http://ftp.", "http://", "ftp://" (any case) that
// starts the text and leaves something after it is removed, the text is cut at its first "/" or
// "\", and the FTP port goes: "ftp.example.org:2121" gives "example.org", "[::1]:2221" gives
// "[::1]". A bare IPv6 address (no brackets, more than one ":") is kept whole.
std::string DomainHost(std::string_view domain);

// Whether a host part is an IP address ("192.0.2.7", "[2001:db8::1]", "2001:db8::1") rather
// than a name.
bool IsIpAddress(std::string_view host);

// Where the site's pages are seen from a browser. The user's own web address ("WebSiteUrl")
// when it is set: "http://" goes before it when it names no scheme; one naming a scheme other
// than http or https is not used. Otherwise it is built from "Domain": "http://www." + the host
// part for a domain name (a name with a dot: "ftp.example.org" gives "http://www.example.org"),
// and "http://" + the host alone for an IP address or a single-label name, which "www." would
// only break. The FTP port never goes into a web address. Empty when neither is set.
std::string SiteBase(std::string_view domain, std::string_view webSiteUrl);

// A page's address on the site: SiteBase joined by "/" with the web folder and then with the
// page name (JoinRemotePath: no doubled or trailing separators, an empty folder left out).
// Empty when SiteBase is.
std::string SiteAddress(std::string_view domain, std::string_view webSiteUrl,
                        std::string_view webFolder, std::string_view page);

// The FTP folder's address, as the setup wizard's summary names it: "ftp://ftp." + the host
// part for a domain name, "ftp://" + the host for an IP address or a single-label name, then
// the port when "Domain" names one, joined by "/" with the folder.
std::string FtpFolderAddress(std::string_view domain, std::string_view folder);

}  // namespace stillwave
