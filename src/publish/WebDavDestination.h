#pragma once

#include <set>
#include <string>

#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

namespace stillwave {

// A WebDAV folder (a home cloud, a web server's DAV module) over HTTPS with basic
// authentication. A picture is PUT under a temporary name beside its final one and then MOVEd
// over the final name (Overwrite: T), which the server does in one step, so a reader sees the
// old picture or the new one. The folders of a name are made with MKCOL, one level at a time,
// before the first put into them (servers disagree on how they refuse a put into a missing
// folder); folders made once are remembered while the destination is open.
class WebDavDestination : public Destination {
public:
    WebDavDestination(DestinationSettings settings, const CurlOptions& options);

    JobResult Open() override;
    JobResult Put(std::string_view remoteName, std::string_view bytes) override;
    void Close() override;
    void Abandon() override;
    std::string Describe() const override;

private:
    CURL* Begin(const std::string& url);
    CurlReply PutBytes(const std::string& url, std::string_view remoteName,
                       std::string_view bytes);
    // MKCOL for every folder of `remoteName`, top down; an existing one answers 405.
    JobResult MakeFolders(std::string_view remoteName);
    // MakeFolders unless the name's folder was made before.
    JobResult EnsureFolders(std::string_view remoteName);

    static constexpr std::size_t kMaxMadeFolders = 1024;

    const DestinationSettings settings_;
    CurlTransfer transfer_;
    std::string baseUrl_;  // the folder's URL, with its '/' at the end
    std::set<std::string> madeFolders_;  // "archive/2027/01/", with their '/' at the end
};

}  // namespace stillwave
