/*
 * Talks HTTP to a local server over a bare socket and splits the raw bytes into status, headers,
 * body and multipart pictures. A caller connects, sends a request and reads the head first,
 * because bytes that arrive behind the head become the start of the body. Later reads and the part
 * reader share that body: reads append at its end, while finished parts are cut off its front.
 */
#include "HttpProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>

namespace stillwave::test {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

HttpProbe::~HttpProbe()
{
    Close();
}

void HttpProbe::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Connect and the destructor both call Close, so the descriptor is forgotten here to keep it
    // from being closed twice.
    fd_ = -1;
}

bool HttpProbe::Connect(std::uint16_t port)
{
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool HttpProbe::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into a false return instead of a SIGPIPE that could end the program.
        const ssize_t now = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += static_cast<std::size_t>(now);
    }
    return true;
}

// The time limit covers this one wait, so callers that loop grant it afresh for each read.
long HttpProbe::ReadSome(std::string& out, int timeoutMs)
{
    pollfd wanted{fd_, POLLIN, 0};
    if (::poll(&wanted, 1, timeoutMs) <= 0)
        return -1;
    char buffer[65536];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0)
        return errno == ECONNRESET ? 0 : -1;
    out.append(buffer, static_cast<std::size_t>(got));
    return got;
}

bool HttpProbe::ReadHead(Reply& reply, int timeoutMs)
{
    std::string data;
    std::size_t end = std::string::npos;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > 65536 || ReadSome(data, timeoutMs) <= 0)
            return false;
    }
    const std::string head = data.substr(0, end);
    reply.body = data.substr(end + 4);
    std::size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12)
        return false;
    // In "HTTP/1.1 200 OK" the code sits at offsets 9 to 11, hence the minimum length of 12 above.
    reply.status = std::atoi(statusLine.c_str() + 9);
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // The last header line has no line break behind it, as the head was cut before the blank
        // line, so it runs to the end.
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                                 : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ')
            ++value;
        reply.headers[Lower(line.substr(0, colon))] = line.substr(value);
    }
    return true;
}

// `bytes` is the wanted size of the whole body, counting what is already there: with 10 held,
// asking for 11 waits for one more byte.
bool HttpProbe::ReadAtLeast(Reply& reply, std::size_t bytes, int timeoutMs)
{
    while (reply.body.size() < bytes)
        if (ReadSome(reply.body, timeoutMs) <= 0)
            return false;
    return true;
}

bool HttpProbe::ReadToEnd(Reply& reply, int timeoutMs)
{
    for (;;) {
        const long got = ReadSome(reply.body, timeoutMs);
        if (got == 0)
            return true;
        if (got < 0)
            return false;
    }
}

bool HttpProbe::ClosedWithin(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string ignored;
    while (std::chrono::steady_clock::now() < end) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              end - std::chrono::steady_clock::now())
                                              .count());
        // Less than a millisecond left rounds down to 0, and a negative time would make poll wait
        // without end, so the shortest wait is 1 ms.
        if (ReadSome(ignored, left > 0 ? left : 1) == 0)
            return true;
        ignored.clear();
    }
    return false;
}

HttpProbe::Reply HttpProbe::Get(std::uint16_t port, const std::string& target,
                                const std::string& headers)
{
    Reply reply;
    HttpProbe probe;
    // A failure up to this point returns the reply with status still 0.
    if (!probe.Connect(port) ||
        !probe.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                    "Connection: close\r\n\r\n") ||
        !probe.ReadHead(reply))
        return reply;
    // The request asked for Connection: close, so the end of the stream marks the end of the body.
    probe.ReadToEnd(reply);
    return reply;
}

// The line break after a picture is taken as the start of the next part's opening, so a picture is
// returned as soon as its last byte is in, without waiting for another part.
bool MultipartReader::Next(std::string& jpeg, std::string* problem)
{
    const auto fail = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    // "--boundary\r\n" first; each later part is preceded by "\r\n--boundary\r\n".
    const std::string opening = (first_ ? "" : "\r\n") + boundary_ + "\r\n";
    first_ = false;
    std::string& body = reply_.body;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = body.find("\r\n\r\n")) == std::string::npos || body.size() < opening.size()) {
        // Asking for one byte more than is held means waiting for whatever comes next, then
        // searching again.
        if (body.size() > 65536 || !probe_.ReadAtLeast(reply_, body.size() + 1))
            return fail("the stream ended inside a part's headers");
    }
    if (body.compare(0, opening.size(), opening) != 0)
        return fail("a part does not start with its boundary: " + body.substr(0, 80));
    const std::string headers = Lower(body.substr(opening.size(), headEnd - opening.size()));
    if (headers.find("content-type: image/jpeg") == std::string::npos)
        return fail("a part is not image/jpeg: " + headers);
    const std::size_t length = headers.find("content-length: ");
    if (length == std::string::npos)
        return fail("a part has no Content-Length: " + headers);
    const std::size_t bytes = std::strtoul(headers.c_str() + length + 16, nullptr, 10);
    // With boundary "--b" the first opening is 5 bytes; headers "Content-Type: image/jpeg" and
    // "Content-Length: 3" take 43 with the break between them, so headEnd is 48, the picture
    // starts at 52, and 55 bytes are erased below.
    const std::size_t start = headEnd + 4;
    if (!probe_.ReadAtLeast(reply_, start + bytes))
        return fail("the stream ended inside a picture");
    jpeg = body.substr(start, bytes);
    body.erase(0, start + bytes);
    return true;
}

// Gives the bare name without the leading "--", which MultipartReader adds itself.
std::string BoundaryOf(const std::string& contentType)
{
    const std::size_t at = contentType.find("boundary=");
    return at == std::string::npos ? std::string() : contentType.substr(at + 9);
}

// Binding to port 0 lets the kernel choose, and getsockname tells which port it chose; 0 comes
// back on failure. The port is released before returning, so nothing reserves it for the caller.
std::uint16_t FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        address.sin_port = 0;
    if (fd >= 0)
        ::close(fd);
    return ntohs(address.sin_port);
}

long ResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number is followed by a unit, where atol stops; 0 means no such line was found.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

}  // namespace stillwave::test
