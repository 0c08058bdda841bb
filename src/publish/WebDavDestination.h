#pragma once

#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

namespace stillwave {

// A WebDAV folder (a home cloud, a web server's DAV module) over HTTPS with basic
// authentication. A picture is PUT under a temporary name beside its final one and then MOVEd
// over the final name (Overwrite: T), which the server does in one step, so a reader sees the
// old picture or the new one. Missing folders are made with MKCOL, one level at a time, when
// the server answers a PUT with 409 Conflict.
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

    const DestinationSettings settings_;
    CurlTransfer transfer_;
    std::string baseUrl_;  // the folder's URL, with its '/' at the end
};

}  // namespace stillwave
