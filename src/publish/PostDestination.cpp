/*
 * Uploads a picture as a one-part multipart form through the curl handle that transfer_ manages.
 * Put checks the address and the name, builds the form, performs the request and turns the reply
 * into a JobResult. ReadPart and SeekPart feed curl from a PartBytes on Put's stack, so that
 * object and the caller's bytes must last until Perform returns.
 */
#include "publish/PostDestination.h"

#include "net/MimeContentType.h"
#include "publish/HttpAddress.h"
#include "publish/DestinationUrl.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

namespace stillwave {
namespace {

// The picture as the form part reads it, straight from the caller's bytes.
struct PartBytes {
    std::string_view bytes;
    // Never beyond bytes.size(), or the subtraction in ReadPart would wrap.
    std::size_t offset = 0;
};

size_t ReadPart(char* buffer, size_t size, size_t count, void* arg)
{
    auto* part = static_cast<PartBytes*>(arg);
    // At the end of the picture this is 0, which curl takes as the end of the data.
    const std::size_t length = std::min(size * count, part->bytes.size() - part->offset);
    std::memcpy(buffer, part->bytes.data() + part->offset, length);
    part->offset += length;
    return length;
}

// Lets curl rewind the picture when it has to send the body again, for instance after a redirect.
// Offsets count from the start only; an offset equal to the size is allowed.
int SeekPart(void* arg, curl_off_t offset, int origin)
{
    auto* part = static_cast<PartBytes*>(arg);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > part->bytes.size())
        return CURL_SEEKFUNC_CANTSEEK;
    part->offset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

}  // namespace

PostDestination::PostDestination(DestinationSettings settings, const CurlOptions& options,
                                 std::string fieldName)
    : settings_(std::move(settings)), fieldName_(std::move(fieldName)),
      transfer_(options, "http,https")
{
}

std::string PostDestination::Describe() const
{
    return "HTTPS POST " + settings_.SafeUrl();
}

JobResult PostDestination::Open()
{
    transfer_.ClearAbandon();
    return CheckHttpAddress(settings_, "upload");
}

JobResult PostDestination::Put(std::string_view remoteName, std::string_view bytes)
{
    // Repeated from Open, whose result is not stored, so a password is not sent over plain http
    // even if Open was skipped or its failure ignored.
    const JobResult address = CheckHttpAddress(settings_, "upload");
    if (address.outcome != JobOutcome::Done)
        return address;
    if (const JobResult name = CheckNameToPut(remoteName); name.outcome != JobOutcome::Done)
        return name;
    CURL* curl = transfer_.Begin(settings_.url);
    curl_mime* form = curl ? curl_mime_init(curl) : nullptr;
    if (!form)
        return {JobOutcome::Failed, "Out of memory"};
    SetBasicLogin(curl, settings_);
    curl_mimepart* part = curl_mime_addpart(form);
    // curl needs a terminated string, which a string_view does not promise. It copies the field
    // name, file name and type, so the temporary below may die at once.
    const std::string name(remoteName);
    curl_mime_name(part, fieldName_.c_str());
    curl_mime_filename(part, name.c_str());
    curl_mime_type(part, std::string(ContentTypeForFile(remoteName)).c_str());
    // Read from the caller's bytes, which outlive the request: no copy of the picture.
    PartBytes source{bytes};
    // The size is given up front so curl knows the part's length. No free callback is set, as
    // source is a local.
    curl_mime_data_cb(part, static_cast<curl_off_t>(bytes.size()), &ReadPart, &SeekPart, nullptr,
                      &source);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    const CurlReply reply = transfer_.Perform();
    // Freed only after Perform, because the handle refers to the form during the transfer without
    // owning it.
    curl_mime_free(form);
    return ResultOf(reply);
}

void PostDestination::Close()
{
    transfer_.Disconnect();
}

void PostDestination::Abandon()
{
    transfer_.Abandon();
}

}  // namespace stillwave
