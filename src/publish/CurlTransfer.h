#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "net/Dialogue.h"

namespace stillwave {

// The deadlines of every transfer: a server that goes quiet ends the request, never hangs it.
struct TransferLimits {
    long connectTimeoutSeconds = 30;  // TCP, TLS and SSH handshakes together
    long stallSeconds = 30;           // less than one byte a second for this long ends it
    long totalSeconds = 600;          // a backstop for a server that trickles
};

// What every destination over libcurl shares.
struct CurlOptions {
    TransferLimits limits;
    // "TlsTrustedCertificates": a PEM file trusted beside the system's store; empty for none.
    std::string trustedCertificates;
    // The known-hosts file SFTP checks host keys against ("KnownHosts" in the program folder).
    std::string knownHostsPath;
};

// How one request ended, as the server put it.
struct CurlReply {
    static constexpr std::size_t kMaxBodyBytes = 4096;

    CURLcode code = CURLE_OK;
    long status = 0;         // the HTTP status; 0 for other protocols
    std::string statusLine;  // the final one, e.g. "HTTP/1.1 409 Conflict"
    std::string body;        // at most kMaxBodyBytes of it
    std::string error;       // libcurl's own words when code is not CURLE_OK

    bool Abandoned() const { return code == CURLE_ABORTED_BY_CALLBACK; }
};

// One libcurl easy handle, reused request after request so its connections (and TLS sessions)
// are too. Begin sets what every request needs: the deadlines, certificate checks, the allowed
// protocols, and the progress callback through which Abandon ends a request in progress.
// Used by one thread, except Abandon, which any thread may call.
class CurlTransfer {
public:
    CurlTransfer(const CurlOptions& options, std::string allowedProtocols);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Starts a request to `url`; the options of the one before are gone, its connections kept.
    // The returned handle takes the request's own options until Perform.
    CURL* Begin(const std::string& url);
    void AddHeader(const std::string& line);
    // Sends `bytes` as the body of an upload (PUT, or SFTP's write); they must outlive Perform.
    void SetUpload(std::string_view bytes);
    CurlReply Perform();

    void Abandon() { abandoned_ = true; }
    void ClearAbandon() { abandoned_ = false; }
    bool Abandoned() const { return abandoned_; }

    // Ends the connections kept for reuse.
    void Disconnect();

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnRead(char* data, size_t size, size_t count, void* self);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    const CurlOptions options_;
    const std::string protocols_;
    CURL* handle_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string_view upload_;
    std::size_t uploaded_ = 0;
    CurlReply reply_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::atomic<bool> abandoned_{false};
};

// The reason a failed reply gives the log: the server's status line and the start of what it
// said, or libcurl's words for a failure below HTTP.
std::string FailureText(const CurlReply& reply);

// Done for a 2xx reply, Abandoned for one the owner ended, else Failed with FailureText.
JobResult ResultOf(const CurlReply& reply);

}  // namespace stillwave
