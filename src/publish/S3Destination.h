#pragma once

#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

namespace stillwave {

// A bucket of S3-compatible object storage, addressed path-style ("Url" is the endpoint and
// the bucket: https://endpoint/bucket); the key is appended to the URL, so a virtual-hosted
// bucket address (https://bucket.endpoint) works the same way. Every picture is one PUT signed with AWS Signature
// Version 4 by libcurl, with the access key as "UserName" and the secret key as "Password";
// an object appears whole or not at all, so no temporary name is needed. The object gets the
// content type of its name's extension and, when set, "CacheControl" for a CDN in front.
class S3Destination : public Destination {
public:
    static constexpr char kDefaultRegion[] = "us-east-1";

    S3Destination(DestinationSettings settings, const CurlOptions& options);

    JobResult Open() override;
    JobResult Put(std::string_view remoteName, std::string_view bytes) override;
    void Close() override;
    void Abandon() override;
    std::string Describe() const override;

private:
    JobResult CheckSettings() const;

    const DestinationSettings settings_;
    const std::string signing_;  // "aws:amz:REGION:s3"
    CurlTransfer transfer_;
};

// What an S3 error body says, "SignatureDoesNotMatch: <Message>"; empty when it holds no
// <Code>.
std::string S3ErrorText(std::string_view body);

}  // namespace stillwave
