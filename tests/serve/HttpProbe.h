#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace stillwave::test {

// A plain HTTP/1.1 client on a blocking socket to 127.0.0.1, every read bounded by a deadline,
// that hands back the exact bytes it got: enough to check headers, status lines and a
// multipart stream as a client sees them.
class HttpProbe {
public:
    struct Reply {
        int status = 0;  // 0: no status line came
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    HttpProbe() = default;
    ~HttpProbe();
    HttpProbe(const HttpProbe&) = delete;
    HttpProbe& operator=(const HttpProbe&) = delete;

    bool Connect(std::uint16_t port);
    bool Send(const std::string& bytes);
    // Reads the status line and headers; what came after them starts the body.
    bool ReadHead(Reply& reply, int timeoutMs = 10000);
    // Appends to `reply.body` until it holds `bytes` more than `offset`, or the peer closes.
    bool ReadAtLeast(Reply& reply, std::size_t bytes, int timeoutMs = 10000);
    bool ReadToEnd(Reply& reply, int timeoutMs = 10000);
    // Whether the server closed the connection (or reset it) within the time.
    bool ClosedWithin(int timeoutMs);
    void Close();
    int Fd() const { return fd_; }

    // GET `target` with the extra header lines (each ending "\r\n") and Connection: close.
    static Reply Get(std::uint16_t port, const std::string& target,
                     const std::string& headers = {});

private:
    // One read into `out`; 0 at the end, -1 on time-out or error.
    long ReadSome(std::string& out, int timeoutMs);

    int fd_ = -1;
};

// A multipart/x-mixed-replace body read part by part as a browser reads it.
class MultipartReader {
public:
    MultipartReader(HttpProbe& probe, HttpProbe::Reply& reply, std::string boundary)
        : probe_(probe), reply_(reply), boundary_("--" + std::move(boundary))
    {
    }
    // The next part's picture; false, with the reason, when the stream breaks the format.
    bool Next(std::string& jpeg, std::string* problem);

private:
    HttpProbe& probe_;
    HttpProbe::Reply& reply_;
    const std::string boundary_;
    bool first_ = true;
};

// The boundary of a Content-Type "multipart/x-mixed-replace;boundary=..."; empty when none.
std::string BoundaryOf(const std::string& contentType);
// A port of 127.0.0.1 nothing listens on at the moment.
std::uint16_t FreeLoopbackPort();
// The program's resident memory, in KiB.
long ResidentKib();

}  // namespace stillwave::test
