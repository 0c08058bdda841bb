#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// The host part of the "Domain" setting, on which the site's web address "http://www." + host is
// built: the first of the prefixes "www.", "ftp.", "http://www.", "ftp://ftp.", "ftp://www.",
// "http://ftp.", "http://", "ftp://" (any case) that starts the text and leaves something after
// it is removed, then the text is cut at its first "/" or "\". "ftp.example.org" and
// "http://www.example.org/cam" both give "example.org".
std::string DomainHost(std::string_view domain);

// A page's address on the site: "http://www." + DomainHost(domain), joined by "/" with the web
// folder and then with the page name (JoinRemotePath: no doubled or trailing separators, an
// empty folder left out). Empty when the domain is.
std::string SiteAddress(std::string_view domain, std::string_view webFolder,
                        std::string_view page);

}  // namespace stillwave
