/*
 * Runs one request at a time over a reused libcurl handle and turns its end into a job result. A
 * request goes through Begin, then AddHeader and SetUpload as needed, then Perform; Begin wipes
 * what the request before left, so nothing may be set ahead of it. The static callbacks run inside
 * curl_easy_perform, get the object through their data pointer, and fill reply_ or move uploaded_
 * along. Begin leaves abandoned_ alone, so until ClearAbandon is called a new Perform ends as
 * aborted too. ResultOf and FailureText read the finished reply.
 */
#include "publish/CurlTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace stillwave {
namespace {

constexpr std::size_t kExcerptChars = 200;

// The global set-up is not thread-safe in every libcurl, and transfers may be constructed on
// several threads; call_once makes the others wait until it is done.
void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What a server's error body says, on one line: markup dropped, white space folded, cut short.
std::string Excerpt(std::string_view body)
{
    std::string text;
    bool inTag = false;
    for (char c : body) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>' && inTag) {
            inTag = false;
            // A closing bracket becomes a blank so that words on both sides of a tag stay apart:
            // "a<br>b" gives "a b". A '>' outside a tag is kept as text.
            c = ' ';
        }
        if (inTag)
            continue;
        // Where char is signed, the bytes of UTF-8 letters are negative; without the cast they
        // would count as blanks.
        const bool blank = static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
        if (blank) {
            if (!text.empty() && text.back() != ' ')
                text += ' ';
        } else {
            text += c;
        }
        if (text.size() >= kExcerptChars)
            break;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string TrimLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

}  // namespace

CurlTransfer::CurlTransfer(const CurlOptions& options, std::string allowedProtocols)
    : options_(options), protocols_(std::move(allowedProtocols))
{
    InitialiseCurlOnce();
    handle_ = curl_easy_init();
}

CurlTransfer::~CurlTransfer()
{
    curl_slist_free_all(headers_);
    if (handle_)
        curl_easy_cleanup(handle_);
}

CURL* CurlTransfer::Begin(const std::string& url)
{
    if (!handle_)
        handle_ = curl_easy_init();
    if (!handle_)
        return nullptr;
    // The reset comes before the list is freed, so the handle never points at freed headers. It
    // drops the options but keeps live connections and the TLS session cache.
    curl_easy_reset(handle_);
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    upload_ = {};
    uploaded_ = 0;
    reply_ = CurlReply();
    // Perform takes an empty buffer to mean that libcurl left no detailed message.
    errorBuffer_[0] = '\0';

    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, protocols_.c_str());
    // Keeps libcurl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, options_.limits.connectTimeoutSeconds);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, options_.limits.stallSeconds);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT, options_.limits.totalSeconds);
    // Certificates are always checked. A trusted file of the user's comes on top of the system's
    // store: Debian's libcurl keeps its CA folder (/etc/ssl/certs) when CAINFO names a file.
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    // This value is the lowest version accepted, so TLS 1.3 can still be agreed on.
    curl_easy_setopt(handle_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!options_.trustedCertificates.empty())
        curl_easy_setopt(handle_, CURLOPT_CAINFO, options_.trustedCertificates.c_str());

    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
    // Progress calls are off by default; without this line OnProgress would not run and Abandon
    // could not end a quiet transfer.
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
    return handle_;
}

void CurlTransfer::AddHeader(const std::string& line)
{
    // libcurl copies the text of the line but not the list, which stays ours to free.
    headers_ = curl_slist_append(headers_, line.c_str());
}

void CurlTransfer::SetUpload(std::string_view bytes)
{
    upload_ = bytes;
    uploaded_ = 0;
    curl_easy_setopt(handle_, CURLOPT_UPLOAD, 1L);
    // A size known beforehand lets HTTP send a Content-Length instead of a chunked body.
    curl_easy_setopt(handle_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    curl_easy_setopt(handle_, CURLOPT_READFUNCTION, &CurlTransfer::OnRead);
    curl_easy_setopt(handle_, CURLOPT_READDATA, this);
    // An authentication round or a reused connection that died may send the body again.
    curl_easy_setopt(handle_, CURLOPT_SEEKFUNCTION, &CurlTransfer::OnSeek);
    curl_easy_setopt(handle_, CURLOPT_SEEKDATA, this);
}

CurlReply CurlTransfer::Perform()
{
    if (headers_)
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    // An Abandon that came before the start ends the request without connecting.
    if (abandoned_) {
        reply_.code = CURLE_ABORTED_BY_CALLBACK;
        return reply_;
    }
    reply_.code = curl_easy_perform(handle_);
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &reply_.status);
    if (reply_.code != CURLE_OK) {
        reply_.error = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(reply_.code);
        reply_.error = TrimLineEnd(std::move(reply_.error));
    }
    // The progress callback is not asked once more after the last byte; an Abandon that came
    // meanwhile still counts, so the owner never reads Done for a job it ended.
    if (abandoned_)
        reply_.code = CURLE_ABORTED_BY_CALLBACK;
    return reply_;
}

void CurlTransfer::Disconnect()
{
    // A reset keeps the connection cache; only a new handle drops it.
    curl_slist_free_all(headers_);
    // Begin and the destructor free this list too, so a stale pointer would be freed twice.
    headers_ = nullptr;
    if (handle_)
        curl_easy_cleanup(handle_);
    handle_ = curl_easy_init();
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    // Every response's first line, so a 100 Continue or a 401 before the final one is replaced.
    if (line.substr(0, 5) == "HTTP/") {
        transfer->reply_.statusLine = TrimLineEnd(std::string(line.substr(0, 200)));
        // The body of an earlier response, such as a 401 page, goes with its status line.
        transfer->reply_.body.clear();
    }
    return length;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t length = size * count;
    std::string& body = transfer->reply_.body;
    // With 4000 bytes held and 500 arriving, room is 96: 96 are kept, yet 500 are reported, since
    // a smaller count would make libcurl fail the transfer.
    const std::size_t room = CurlReply::kMaxBodyBytes - std::min(body.size(),
                                                                 CurlReply::kMaxBodyBytes);
    body.append(data, std::min(room, length));
    return length;
}

size_t CurlTransfer::OnRead(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (transfer->abandoned_)
        return CURL_READFUNC_ABORT;
    // Cannot wrap below zero: OnSeek refuses offsets past the end, and each read advances by at
    // most what is left. At the end 0 is returned, which libcurl takes as the end of the data.
    const std::size_t left = transfer->upload_.size() - transfer->uploaded_;
    const std::size_t length = std::min(left, size * count);
    std::memcpy(data, transfer->upload_.data() + transfer->uploaded_, length);
    transfer->uploaded_ += length;
    return length;
}

int CurlTransfer::OnSeek(void* self, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    if (origin != SEEK_SET || offset < 0 ||
        static_cast<std::size_t>(offset) > transfer->upload_.size())
        return CURL_SEEKFUNC_CANTSEEK;
    transfer->uploaded_ = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<CurlTransfer*>(self)->abandoned_ ? 1 : 0;
}

std::string FailureText(const CurlReply& reply)
{
    if (reply.code != CURLE_OK)
        return reply.error;
    std::string text = reply.statusLine.empty() ? "HTTP status " + std::to_string(reply.status)
                                                : reply.statusLine;
    const std::string said = Excerpt(reply.body);
    if (!said.empty())
        text += ": " + said;
    return text;
}

JobResult ResultOf(const CurlReply& reply)
{
    // Tested first, because an abandoned reply also has a code other than CURLE_OK and would count
    // as Failed.
    if (reply.Abandoned())
        return {JobOutcome::Abandoned, {}};
    // A redirect that was not followed stored nothing, so 3xx fails as well. Status 0, from
    // protocols without HTTP, passes on the code alone.
    if (reply.code != CURLE_OK || reply.status >= 300)
        return {JobOutcome::Failed, FailureText(reply)};
    return {JobOutcome::Done, {}};
}

}  // namespace stillwave
