#include "publish/WebDavDestination.h"

#include "net/MimeContentType.h"
#include "publish/HttpAddress.h"
#include "publish/DestinationUrl.h"

namespace stillwave {
namespace {

constexpr long kConflict = 409;
constexpr long kNotFound = 404;
constexpr long kServerError = 500;
constexpr long kMethodNotAllowed = 405;  // MKCOL of a folder that exists

}  // namespace

WebDavDestination::WebDavDestination(DestinationSettings settings, const CurlOptions& options)
    : settings_(std::move(settings)), transfer_(options, "http,https"),
      baseUrl_(WithTrailingSlash(settings_.url))
{
}

std::string WebDavDestination::Describe() const
{
    return "WebDAV " + settings_.SafeUrl();
}

JobResult WebDavDestination::Open()
{
    transfer_.ClearAbandon();
    return CheckHttpAddress(settings_, "WebDAV");
}

CURL* WebDavDestination::Begin(const std::string& url)
{
    CURL* curl = transfer_.Begin(url);
    if (curl)
        SetBasicLogin(curl, settings_);
    return curl;
}

CurlReply WebDavDestination::PutBytes(const std::string& url, std::string_view remoteName,
                                      std::string_view bytes)
{
    CurlReply reply;
    if (!Begin(url)) {
        reply.code = CURLE_OUT_OF_MEMORY;
        reply.error = "Out of memory";
        return reply;
    }
    transfer_.SetUpload(bytes);
    transfer_.AddHeader("Content-Type: " + std::string(ContentTypeForFile(remoteName)));
    if (!settings_.cacheControl.empty())
        transfer_.AddHeader("Cache-Control: " + settings_.cacheControl);
    return transfer_.Perform();
}

JobResult WebDavDestination::MakeFolders(std::string_view remoteName)
{
    for (std::size_t slash = remoteName.find('/'); slash != std::string_view::npos;
         slash = remoteName.find('/', slash + 1)) {
        CURL* curl = Begin(baseUrl_ + EscapeUrlPath(remoteName.substr(0, slash + 1)));
        if (!curl)
            return {JobOutcome::Failed, "Out of memory"};
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MKCOL");
        const CurlReply reply = transfer_.Perform();
        if (reply.code == CURLE_OK && reply.status == kMethodNotAllowed)
            continue;
        const JobResult result = ResultOf(reply);
        if (result.outcome != JobOutcome::Done)
            return result;
    }
    return {JobOutcome::Done, {}};
}

JobResult WebDavDestination::EnsureFolders(std::string_view remoteName)
{
    const std::size_t slash = remoteName.rfind('/');
    if (slash == std::string_view::npos)
        return {JobOutcome::Done, {}};
    const std::string folder(remoteName.substr(0, slash + 1));
    if (madeFolders_.count(folder))
        return {JobOutcome::Done, {}};
    const JobResult made = MakeFolders(remoteName);
    if (made.outcome == JobOutcome::Done) {
        if (madeFolders_.size() >= kMaxMadeFolders)
            madeFolders_.clear();
        madeFolders_.insert(folder);
    }
    return made;
}

JobResult WebDavDestination::Put(std::string_view remoteName, std::string_view bytes)
{
    const JobResult address = CheckHttpAddress(settings_, "WebDAV");
    if (address.outcome != JobOutcome::Done)
        return address;
    if (const JobResult name = CheckNameToPut(remoteName); name.outcome != JobOutcome::Done)
        return name;
    const std::size_t slash = remoteName.rfind('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                            : remoteName.substr(0, slash + 1));
    const bool folderMadeBefore = madeFolders_.count(folder) > 0;
    JobResult result = EnsureFolders(remoteName);
    if (result.outcome != JobOutcome::Done)
        return result;
    const std::string temporaryUrl = baseUrl_ + EscapeUrlPath(TemporaryNameFor(remoteName));
    CurlReply reply = PutBytes(temporaryUrl, remoteName, bytes);
    // A folder made earlier may have been removed since: servers answer that PUT with 409
    // (as RFC 4918 says), 404 or, nginx, 500. Made again, the put gets one more try.
    if (folderMadeBefore && reply.code == CURLE_OK &&
        (reply.status == kConflict || reply.status == kNotFound || reply.status == kServerError)) {
        madeFolders_.erase(folder);
        result = EnsureFolders(remoteName);
        if (result.outcome != JobOutcome::Done)
            return result;
        reply = PutBytes(temporaryUrl, remoteName, bytes);
    }
    result = ResultOf(reply);
    if (result.outcome != JobOutcome::Done)
        return result;

    CURL* curl = Begin(temporaryUrl);
    if (!curl)
        return {JobOutcome::Failed, "Out of memory"};
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MOVE");
    transfer_.AddHeader("Destination: " + baseUrl_ + EscapeUrlPath(remoteName));
    transfer_.AddHeader("Overwrite: T");
    result = ResultOf(transfer_.Perform());
    if (result.outcome == JobOutcome::Failed) {
        // Best effort: no temporary left behind by a move the server refused.
        if (CURL* cleanup = Begin(temporaryUrl)) {
            curl_easy_setopt(cleanup, CURLOPT_CUSTOMREQUEST, "DELETE");
            transfer_.Perform();
        }
    }
    return result;
}

void WebDavDestination::Close()
{
    madeFolders_.clear();
    transfer_.Disconnect();
}

void WebDavDestination::Abandon()
{
    transfer_.Abandon();
}

}  // namespace stillwave
