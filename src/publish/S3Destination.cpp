/*
 * Puts pictures into an S3 bucket, one signed HTTP PUT for each. Put checks the settings and the
 * name, begins a request on transfer_, adds the login, body and headers, and turns the reply into
 * a JobResult, with the server's own error text where there is one. Open sends nothing: it clears
 * an earlier Abandon and checks the settings, so a wrong key or bucket first shows at a Put.
 */
#include "publish/S3Destination.h"

#include <openssl/evp.h>

#include <algorithm>

#include "net/MimeContentType.h"
#include "publish/DestinationUrl.h"

namespace stillwave {
namespace {

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // The high half of a byte comes first, so 0x3f gives "3f"; the 32 bytes of a SHA-256 digest
    // make 64 lower-case digits, the form the signature needs.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

// The text of the first <tag>...</tag> of an XML body; empty when there is none.
std::string ElementText(std::string_view body, std::string_view tag)
{
    // A plain text search, not an XML parse: a tag written with attributes is not found, and
    // entities in the text stay undecoded.
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t start = body.find(open);
    if (start == std::string_view::npos)
        return {};
    const std::size_t textStart = start + open.size();
    const std::size_t end = body.find(close, textStart);
    if (end == std::string_view::npos)
        return {};
    // A short text is returned whole and a long one is cut: 5000 bytes give the first 200.
    return std::string(body.substr(textStart, std::min<std::size_t>(end - textStart, 200)));
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

}  // namespace

std::string S3ErrorText(std::string_view body)
{
    std::string text = ElementText(body, "Code");
    if (text.empty())
        return text;
    const std::string message = ElementText(body, "Message");
    if (!message.empty())
        text += ": " + message;
    return text;
}

// settings_ is declared before signing_ and so is set first; the region is read from the member
// because the parameter has been moved from. An empty region gives "aws:amz:us-east-1:s3".
S3Destination::S3Destination(DestinationSettings settings, const CurlOptions& options)
    : settings_(std::move(settings)),
      signing_("aws:amz:" + (settings_.region.empty() ? std::string(kDefaultRegion)
                                                      : settings_.region) + ":s3"),
      transfer_(options, "http,https")
{
}

std::string S3Destination::Describe() const
{
    return "S3 " + settings_.SafeUrl();
}

JobResult S3Destination::CheckSettings() const
{
    // The secret key never travels; a signed request is safe over plain http too.
    if (!StartsWith(settings_.url, "https://") && !StartsWith(settings_.url, "http://"))
        return {JobOutcome::Failed,
                "Not an S3 address (https://endpoint/bucket): " + settings_.SafeUrl()};
    if (settings_.userName.empty() || settings_.password.empty())
        return {JobOutcome::Failed, "The S3 destination needs an access key and a secret key"};
    return {JobOutcome::Done, {}};
}

JobResult S3Destination::Open()
{
    transfer_.ClearAbandon();
    return CheckSettings();
}

JobResult S3Destination::Put(std::string_view remoteName, std::string_view bytes)
{
    const JobResult settings = CheckSettings();
    if (settings.outcome != JobOutcome::Done)
        return settings;
    if (const JobResult name = CheckNameToPut(remoteName); name.outcome != JobOutcome::Done)
        return name;
    // A bucket URL ending in "/pics" and the name "a/cam 1.jpg" make a URL ending in
    // "/pics/a/cam%201.jpg".
    CURL* curl = transfer_.Begin(WithTrailingSlash(settings_.url) + EscapeUrlPath(remoteName));
    if (!curl)
        return {JobOutcome::Failed, "Out of memory"};
    curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, signing_.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.userName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.password.c_str());
    transfer_.SetUpload(bytes);
    transfer_.AddHeader("Content-Type: " + std::string(ContentTypeForFile(remoteName)));
    if (!settings_.cacheControl.empty())
        transfer_.AddHeader("Cache-Control: " + settings_.cacheControl);
    // libcurl signs this header's value as the payload's hash but does not add it itself; the
    // real hash (not UNSIGNED-PAYLOAD) lets the server refuse a picture damaged on the way.
    transfer_.AddHeader("x-amz-content-sha256: " + Sha256Hex(bytes));
    const CurlReply reply = transfer_.Perform();
    JobResult result = ResultOf(reply);
    // Only an exchange that ended with CURLE_OK can have brought an S3 error body; a network
    // failure keeps the reason ResultOf gave.
    if (result.outcome == JobOutcome::Failed && reply.code == CURLE_OK) {
        const std::string said = S3ErrorText(reply.body);
        if (!said.empty())
            result.reason = reply.statusLine + ": " + said;
    }
    return result;
}

void S3Destination::Close()
{
    transfer_.Disconnect();
}

void S3Destination::Abandon()
{
    transfer_.Abandon();
}

}  // namespace stillwave
