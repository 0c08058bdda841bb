#pragma once

#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

namespace stillwave {

// A web site's own upload script: every picture is one HTTPS POST of a multipart form with the
// picture as a single file field, its file name the remote name ("archive/cam-1200.jpg"). The
// script decides where it goes, so nothing here can make the put atomic; a 2xx answer is Done.
class PostDestination : public Destination {
public:
    static constexpr char kDefaultFieldName[] = "file";

    PostDestination(DestinationSettings settings, const CurlOptions& options,
                    std::string fieldName = kDefaultFieldName);

    JobResult Open() override;
    JobResult Put(std::string_view remoteName, std::string_view bytes) override;
    void Close() override;
    void Abandon() override;
    std::string Describe() const override;

private:
    const DestinationSettings settings_;
    const std::string fieldName_;
    CurlTransfer transfer_;
};

}  // namespace stillwave
