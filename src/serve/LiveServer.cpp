/*
 * Serves the live view over HTTP or HTTPS with libmicrohttpd: a page, single pictures and an
 * endless picture stream. The library's polling threads enter through Glue, which passes a request
 * to Handle; that checks access first and then picks the answer by path. A stream's Viewer is
 * pulled along by ReadStream, suspended when nothing is due and resumed by the Wake thread. Tokens
 * and sessions share one mutex, the parked viewers another. Start brings up the helpers before the
 * daemon, and Stop must wake the parked viewers before it ends the daemon.
 */
#include "serve/LiveServer.h"

#include "serve/LiveDeadlines.h"
#include "serve/LiveHttp.h"
#include "serve/LivePage.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

namespace stillwave {

namespace {

using Clock = std::chrono::steady_clock;

// 1,048,576 bytes; a file of exactly this size still passes.
constexpr std::size_t kMaxPemBytes = 1 << 20;
constexpr std::size_t kMaxSessions = 256;
// Passed to libmicrohttpd as the block size for the stream's body; a picture larger than the
// buffer goes out over several ReadStream calls.
constexpr std::size_t kStreamBlockBytes = 64 * 1024;
constexpr unsigned kRetryAfterSeconds = 5;
// With two threads, callbacks and the hooks they call can run at the same time for different
// connections, so whatever they share needs a lock or an atomic.
constexpr unsigned kPollingThreads = 2;

// Replaces `out` with the whole file. On failure `problem`, when given, receives the reason.
bool ReadPem(const std::string& path, std::string& out, std::string* problem)
{
    std::ifstream in(path, std::ios::binary);
    if (in)
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        out.clear();
        if (problem)
            *problem = "\"" + path + "\" cannot be read";
        return false;
    }
    // This looks for a PEM opening line only; whether certificate and key are valid and belong
    // together shows when the daemon starts.
    if (out.empty() || out.size() > kMaxPemBytes || out.find("-----BEGIN ") == std::string::npos) {
        if (problem)
            *problem = "\"" + path + "\" is not a PEM file";
        return false;
    }
    return true;
}

// An absent value and an empty one both come back as "". Callers that must tell them apart ask the
// library directly, as Snapshot does for If-None-Match.
std::string Lookup(MHD_Connection* connection, MHD_ValueKind kind, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, kind, name);
    return value ? value : "";
}

// Headers every answer carries: nothing is cached on the way without revalidation, no
// referrer leaves the page (a "?token=" in its address would go with it), nothing is sniffed.
void AddCommonHeaders(MHD_Response* response)
{
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
}

// The body is copied into the response, so callers may pass temporaries. A null `type` leaves out
// the Content-Type header, as the 304 answer needs.
int Send(MHD_Connection* connection, unsigned status, const char* type, const std::string& body,
         const std::vector<std::pair<const char*, std::string>>& headers = {})
{
    MHD_Response* response = MHD_create_response_from_buffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    AddCommonHeaders(response);
    if (type)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    for (const auto& [name, value] : headers)
        MHD_add_response_header(response, name, value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // Gives up only our own reference: a queued response is kept by the library until it has been
    // sent.
    MHD_destroy_response(response);
    return queued;
}

int SendText(MHD_Connection* connection, unsigned status, const std::string& text,
             const std::vector<std::pair<const char*, std::string>>& headers = {})
{
    auto all = headers;
    all.emplace_back("Cache-Control", "no-store");
    return Send(connection, status, "text/plain; charset=utf-8", text + "\n", all);
}

// Takes numeric addresses and "localhost", with or without brackets: "[::1]" is stripped to "::1"
// and sets `v6`. Other host names are not resolved and return false. The port is left at zero for
// the caller to fill in.
bool BindAddress(const std::string& address, sockaddr_storage& storage, bool& v6)
{
    std::string text = address == "localhost" ? std::string("127.0.0.1") : address;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    std::memset(&storage, 0, sizeof storage);
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    if (inet_pton(AF_INET, text.c_str(), &in4->sin_addr) == 1) {
        in4->sin_family = AF_INET;
        v6 = false;
        return true;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        v6 = true;
        return true;
    }
    return false;
}

}  // namespace

// One viewer of the stream: the picture being sent and how far it has gone. It holds one
// picture at most, so a viewer that reads slowly costs no more than one that keeps up; each
// time the server may write more, the newest picture is the next one.
struct LiveServer::Viewer {
    LiveServer* server = nullptr;
    MHD_Connection* connection = nullptr;
    Clock::time_point lastSent{};
    bool parked = false;  // suspended, or resumed and not yet back in its callback
    // Shared ownership keeps the picture's bytes in place while they are sent, even when newer
    // pictures have come since.
    std::shared_ptr<const LiveFrame> frame;
    std::string header;
    std::size_t sent = 0;   // of header and picture together
    // While this is true, `frame` is set and `header` belongs to it; ReadStream picks a new
    // picture only when it is false.
    bool inPart = false;
    bool first = true;
    std::uint64_t lastSequence = 0;
};

// Made when a socket opens and deleted when it closes. Its address is the key under which
// LiveDeadlines knows the connection, so it stays the same for all requests on that socket.
struct LiveServer::Connection {
    int fd = -1;
};

// The library takes plain function pointers and a void pointer; these static functions turn that
// pointer back into the server or viewer and call the member that does the work.
struct LiveServer::Glue {
    static MHD_Result Access(void* self, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char*, std::size_t*,
                             void** requestState)
    {
        auto* server = static_cast<LiveServer*>(self);
        // The library starts a request with this pointer null and hands back what was stored, so
        // the block runs once per request even if Access is called again for it.
        if (*requestState == nullptr) {
            // The request's headers are all in: its header deadline is over.
            *requestState = server;
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
            if (info && info->socket_context)
                server->deadlines_->Done(info->socket_context);
        }
        // libmicrohttpd answers a HEAD with the headers of the GET alone.
        if (std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0 &&
            std::strcmp(method, MHD_HTTP_METHOD_GET) != 0)
            return static_cast<MHD_Result>(SendText(connection, MHD_HTTP_METHOD_NOT_ALLOWED,
                                                    "Only GET and HEAD are served here.",
                                                    {{"Allow", "GET, HEAD"}}));
        return static_cast<MHD_Result>(server->Handle(connection, url ? url : "/"));
    }

    static void Notify(void* self, MHD_Connection* connection, void** socketState,
                       MHD_ConnectionNotificationCode code)
    {
        auto* server = static_cast<LiveServer*>(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            auto* state = new Connection{info ? info->connect_fd : -1};
            *socketState = state;
            server->deadlines_->Arm(state, state->fd, server->options_.headerTimeoutMs);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto* state = static_cast<Connection*>(*socketState);
            // The deadline is ended while the state is still alive, since the state's address
            // identifies it.
            server->deadlines_->Done(state);
            delete state;
            *socketState = nullptr;
        }
    }

    // A request answered: on a connection kept open, the next request's headers have their
    // own deadline.
    static void Completed(void* self, MHD_Connection* connection, void**,
                          MHD_RequestTerminationCode code)
    {
        // A request that ended in any other way arms no new deadline.
        if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK)
            return;
        auto* server = static_cast<LiveServer*>(self);
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info && info->socket_context) {
            auto* state = static_cast<Connection*>(info->socket_context);
            server->deadlines_->Arm(state, state->fd, server->options_.headerTimeoutMs);
        }
    }

    // The stream position the library passes is ignored, because the viewer tracks its own
    // progress within a picture.
    static ssize_t Read(void* viewer, std::uint64_t, char* buffer, std::size_t max)
    {
        auto* v = static_cast<Viewer*>(viewer);
        return v->server->ReadStream(*v, buffer, max);
    }

    static void Free(void* viewer)
    {
        auto* v = static_cast<Viewer*>(viewer);
        v->server->ViewerDone(v);
    }
};

// `frames_` is built from `hooks_` and `options_`, so the class must declare those two before it;
// members are initialised in the order of declaration.
LiveServer::LiveServer(Options options, Hooks hooks)
    : options_(std::move(options)),
      hooks_(std::move(hooks)),
      frames_(hooks_.picture, options_.jpegQuality, options_.maxFps),
      deadlines_(std::make_unique<LiveDeadlines>())
{
}

// Stopping here, while the members still exist, matters because closing the last connections runs
// callbacks that use them.
LiveServer::~LiveServer()
{
    Stop();
}

bool LiveServer::TokenRequired() const
{
    return !live_http::IsLoopbackAddress(options_.address);
}

// Returns true when the server is already running. It cannot be started again after Stop, since
// nothing sets `stopping_` back.
bool LiveServer::Start(std::string* problem)
{
    const auto refuse = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    if (daemon_)
        return true;
    if (stopping_)
        return refuse("the live view server was stopped");
    // Beyond loopback, at least one token must be set before the daemon opens its port; otherwise
    // no request could be authorised.
    if (TokenRequired()) {
        std::lock_guard lock(tokensMutex_);
        if (tokens_.empty())
            return refuse("The live view server is to listen on " + options_.address +
                          ", beyond this machine, and no access token is set: make one with "
                          "stillwave --add-live-token LABEL (or on the Live View page), or "
                          "listen on 127.0.0.1.");
    }
    sockaddr_storage address{};
    bool v6 = false;
    if (!BindAddress(options_.address, address, v6))
        return refuse("\"" + options_.address + "\" is not an address to listen on (give one "
                      "such as 127.0.0.1, 0.0.0.0 or ::)");
    // The port goes into the address itself, in network byte order, because the daemon is told to
    // bind to this sockaddr.
    if (v6)
        reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(options_.port);
    else
        reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(options_.port);

    // Polling threads rather than one thread per connection: a hundred viewers then cost a
    // hundred writes per picture, not a hundred thread switches as well.
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    if (v6)
        flags |= MHD_USE_IPv6;
    // Either file turns HTTPS on and then both are required, so naming only one is refused rather
    // than served as plain HTTP.
    const bool tls = !options_.certificateFile.empty() || !options_.keyFile.empty();
    if (tls) {
        if (options_.certificateFile.empty() || options_.keyFile.empty())
            return refuse("HTTPS needs both a certificate and a key file");
        // The texts are read into members because the daemon options below hold pointers to their
        // data.
        if (!ReadPem(options_.certificateFile, certificate_, problem) ||
            !ReadPem(options_.keyFile, key_, problem))
            return false;
        flags |= MHD_USE_TLS;
    }
    // Both helpers run before the daemon, whose callbacks may use them as soon as it accepts a
    // connection.
    deadlines_->Start();
    frames_.Start();
    // Sixteen connections beyond the viewers leave room for pages, snapshots and the refusal of
    // one viewer too many: with maxViewers 100 the limit is 116.
    const unsigned connectionLimit = options_.maxViewers + 16;
    std::vector<MHD_OptionItem> items = {
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(connectionLimit), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(options_.idleTimeoutSeconds),
         nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Glue::Notify), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Glue::Completed), this},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(kPollingThreads), nullptr},
    };
    if (tls) {
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, certificate_.data()});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, key_.data()});
    }
    items.push_back({MHD_OPTION_END, 0, nullptr});
    daemon_ = MHD_start_daemon(flags, options_.port, nullptr, nullptr, &Glue::Access, this,
                               MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (!daemon_) {
        deadlines_->Stop();
        return refuse("The live view server cannot listen on " + options_.address + " port " +
                      std::to_string(options_.port) +
                      (tls ? " (the port is in use, or the certificate and key do not go together)"
                           : " (the port is in use, or the address is not this machine's)"));
    }
    // Asks for the port really bound, which differs from the configured one when that is 0 and the
    // system chooses. Urls builds on it.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options_.port;
    // Started last, as it resumes connections of a daemon that must already be running.
    waker_ = std::thread([this] { Wake(); });
    return true;
}

void LiveServer::Stop()
{
    // Set before anything else: it ends the Wake loop, makes Suspend refuse and makes ReadStream
    // end its stream.
    stopping_ = true;
    frames_.Stop();
    if (waker_.joinable())
        waker_.join();
    // The daemon must not stop with a connection suspended: each parked viewer goes on, ends
    // its stream and is closed with the rest.
    ResumeWaiting();
    {
        std::unique_lock lock(waitingMutex_);
        // `parked_` reaches zero once the resumed viewers have come back into ReadStream or been
        // freed. The wait gives up after two seconds, so Stop cannot hang here.
        resumed_.wait_for(lock, std::chrono::seconds(2), [this] { return parked_ == 0; });
    }
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    // Comes after the daemon's end, because closing connections still report to the deadlines.
    deadlines_->Stop();
}

void LiveServer::SetTokens(std::vector<LiveTokens::Token> tokens)
{
    std::lock_guard lock(tokensMutex_);
    tokens_ = std::move(tokens);
    // A session remembers the token it was opened with, so withdrawing a token drops its sessions
    // while those of the remaining tokens go on.
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = LiveTokens::Matches(tokens_, it->second) ? std::next(it) : sessions_.erase(it);
}

std::vector<std::string> LiveServer::Urls() const
{
    const bool tls = !options_.certificateFile.empty() && !options_.keyFile.empty();
    std::string host = options_.address;
    if (host == "0.0.0.0" || host == "::" || host == "[::]") {
        // Every address: the machine's name is what another machine would use.
        char name[256] = {};
        // The length passed leaves the last byte of the zeroed buffer alone, so the name is
        // terminated even if it was cut short.
        host = gethostname(name, sizeof name - 1) == 0 && name[0] ? name : "HOST";
    }
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const std::string base = std::string(tls ? "https://" : "http://") + host + ":" +
                             std::to_string(port_ ? port_ : options_.port) + "/";
    return {base, base + "snapshot.jpg", base + "stream.mjpg"};
}

// Tries the bearer header, then the "token" argument, then the session cookie. `newSession` is
// non-null only for the page and is filled only when a token was presented, so a reload by cookie
// keeps its session.
bool LiveServer::Authorized(MHD_Connection* connection, std::string* newSession)
{
    if (!TokenRequired())
        return true;
    std::optional<std::string> candidate =
        live_http::BearerToken(Lookup(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION));
    if (!candidate) {
        const char* query = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "token");
        if (query)
            candidate = query;
    }
    std::lock_guard lock(tokensMutex_);
    // A presented token decides alone: if it does not match, the request is refused even when it
    // also carries a valid cookie.
    if (candidate) {
        if (!LiveTokens::Matches(tokens_, *candidate))
            return false;
        if (newSession) {
            // The page's own requests (the stream in it, its script) cannot carry the token
            // without it being written into the page: they carry a session of their own,
            // which ends when the token is revoked.
            if (std::optional<std::string> id = LiveTokens::RandomHex(LiveTokens::kTokenBytes)) {
                // Keeps the count at 256 or below by dropping the first entry in the container's
                // order, which need not be the oldest. That browser then has to present its token
                // again.
                if (sessions_.size() >= kMaxSessions)
                    sessions_.erase(sessions_.begin());
                sessions_[*id] = *candidate;
                *newSession = std::move(*id);
            }
        }
        return true;
    }
    const std::string cookie = Lookup(connection, MHD_COOKIE_KIND, live_http::kSessionCookie);
    if (cookie.empty())
        return false;
    const auto found = sessions_.find(cookie);
    // The stored token is checked again here, so a session counts only while its token is still
    // set.
    return found != sessions_.end() && LiveTokens::Matches(tokens_, found->second);
}

// Access is checked before the path is looked at, so without it an unknown path is answered 401
// like a known one.
int LiveServer::Handle(MHD_Connection* connection, const std::string& path)
{
    std::string session;
    const bool page = path == "/" || path == "/index.html";
    if (!Authorized(connection, page ? &session : nullptr))
        return SendText(connection, MHD_HTTP_UNAUTHORIZED,
                        "An access token is needed: \"Authorization: Bearer TOKEN\" or "
                        "\"?token=TOKEN\".",
                        {{MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer realm=\"live view\""}});
    if (page)
        return Page(connection, session);
    if (path == "/snapshot.jpg")
        return Snapshot(connection);
    if (path == "/stream.mjpg")
        return Stream(connection);
    // The hook runs on a polling thread and may be called by both at once.
    if (path == "/status.json")
        return Send(connection, MHD_HTTP_OK, "application/json",
                    (hooks_.statusJson ? hooks_.statusJson() : std::string("{}")) + "\n",
                    {{"Cache-Control", "no-store"}});
    if (path == "/live.js")
        return Send(connection, MHD_HTTP_OK, "text/javascript; charset=utf-8", live_page::Script(),
                    {{"Cache-Control", "no-cache"}});
    // Browsers may keep the icon for 86,400 seconds, one day, without asking; the script and style
    // are revalidated instead.
    if (path == "/favicon.svg")
        return Send(connection, MHD_HTTP_OK, "image/svg+xml", live_page::Icon(),
                    {{"Cache-Control", "max-age=86400"}});
    if (path == "/live.css")
        return Send(connection, MHD_HTTP_OK, "text/css; charset=utf-8", live_page::Style(),
                    {{"Cache-Control", "no-cache"}});
    return SendText(connection, MHD_HTTP_NOT_FOUND, "Not found.");
}

int LiveServer::Page(MHD_Connection* connection, const std::string& session)
{
    std::shared_ptr<const LiveFrame> frame = frames_.Current();
    // The policy admits only the server's own images, script, style and fetches, so inline script
    // or style added to the page would not run or apply.
    std::vector<std::pair<const char*, std::string>> headers = {
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy",
         "default-src 'none'; img-src 'self'; script-src 'self'; style-src 'self'; "
         "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    };
    if (!session.empty()) {
        // Secure is set only with HTTPS, since browsers in general do not accept or return such a
        // cookie over plain HTTP.
        const bool tls = !options_.certificateFile.empty();
        headers.emplace_back(MHD_HTTP_HEADER_SET_COOKIE,
                             std::string(live_http::kSessionCookie) + "=" + session +
                                 "; Path=/; HttpOnly; SameSite=Strict" + (tls ? "; Secure" : ""));
    }
    const std::string status = hooks_.statusJson ? hooks_.statusJson() : std::string("{}");
    return Send(connection, MHD_HTTP_OK, "text/html; charset=utf-8",
                live_page::Html(status, frame ? frame->taken : 0), headers);
}

int LiveServer::Snapshot(MHD_Connection* connection)
{
    std::shared_ptr<const LiveFrame> frame = frames_.Current();
    if (!frame)
        return SendText(connection, MHD_HTTP_SERVICE_UNAVAILABLE, "There is no picture yet.",
                        {{MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(kRetryAfterSeconds)}});
    const std::string modified = live_http::HttpDate(frame->taken);
    const std::vector<std::pair<const char*, std::string>> headers = {
        {MHD_HTTP_HEADER_ETAG, frame->etag},
        {MHD_HTTP_HEADER_LAST_MODIFIED, modified},
        // Shareable, yet always asked again: the answer is a 304 while the picture stands.
        {"Cache-Control", "no-cache"},
    };
    // Kept as a pointer because presence matters: when If-None-Match is sent, it alone decides and
    // If-Modified-Since is ignored, as HTTP requires.
    const char* ifNoneMatch =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
    const std::string ifModifiedSince =
        Lookup(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_MODIFIED_SINCE);
    // The date is compared as text with our own Last-Modified, so a client that echoes it back
    // gets the 304, and a different date gets the whole picture.
    const bool unchanged = ifNoneMatch ? live_http::EtagMatches(ifNoneMatch, frame->etag)
                                       : !ifModifiedSince.empty() && ifModifiedSince == modified;
    if (unchanged)
        return Send(connection, MHD_HTTP_NOT_MODIFIED, nullptr, {}, headers);
    // The frame stays alive for as long as the response is sent: no copy of the picture.
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        frame->jpeg.size(), const_cast<char*>(frame->jpeg.data()),  // only read
        [](void* held) { delete static_cast<std::shared_ptr<const LiveFrame>*>(held); },
        new std::shared_ptr<const LiveFrame>(frame));
    if (!response)
        return MHD_NO;
    AddCommonHeaders(response);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "image/jpeg");
    for (const auto& [name, value] : headers)
        MHD_add_response_header(response, name, value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // The shared pointer held for the response is deleted when its last reference goes, which may
    // be after this function has returned.
    MHD_destroy_response(response);
    return queued;
}

int LiveServer::Stream(MHD_Connection* connection)
{
    // fetch_add returns the count before this viewer. With maxViewers 100, the hundredth sees 99
    // and enters; the next sees 100, takes its count back and gets a 503. One atomic step keeps
    // two threads from taking the last place together.
    if (viewers_.fetch_add(1) >= static_cast<int>(options_.maxViewers)) {
        viewers_.fetch_sub(1);
        return SendText(connection, MHD_HTTP_SERVICE_UNAVAILABLE,
                        "Too many viewers at the moment; try again shortly.",
                        {{MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(kRetryAfterSeconds)}});
    }
    // From the response's creation on, the viewer belongs to it and is deleted through Glue::Free
    // and ViewerDone.
    auto* viewer = new Viewer;
    viewer->server = this;
    viewer->connection = connection;
    frames_.ViewerCame();
    if (hooks_.viewersChanged)
        hooks_.viewersChanged();
    MHD_Response* response = MHD_create_response_from_callback(
        MHD_SIZE_UNKNOWN, kStreamBlockBytes, &Glue::Read, viewer, &Glue::Free);
    // Without a response nothing would call Glue::Free, so the viewer and its counts are undone
    // here.
    if (!response) {
        ViewerDone(viewer);
        return MHD_NO;
    }
    // Not chunked: the stream is the body until the connection closes, as clients expect.
    MHD_set_response_options(response, MHD_RF_HTTP_1_0_COMPATIBLE_STRICT, MHD_RO_END);
    AddCommonHeaders(response);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, live_http::kStreamType);
    MHD_add_response_header(response, "Cache-Control", "no-store");
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    // If queueing failed, this drops the last reference and so frees the viewer too.
    MHD_destroy_response(response);
    return queued;
}

void LiveServer::Wake()
{
    // A new picture resumes the parked viewers; so does the repeat time, for a still picture.
    std::uint64_t seen = 0;
    while (!stopping_) {
        // When no frame comes back, `seen` stays as it was and the viewers are resumed all the
        // same, so that ReadStream can judge whether a repeat is due.
        if (std::shared_ptr<const LiveFrame> frame = frames_.WaitNewer(seen, options_.repeatMs))
            seen = frame->sequence;
        ResumeWaiting();
    }
}

// Returns false once the server is stopping, and the caller must then end the stream. Stop sets
// the flag before it resumes the waiting viewers under this lock, so a viewer is either on the
// list by then or sees the flag.
bool LiveServer::Suspend(Viewer& viewer)
{
    std::lock_guard lock(waitingMutex_);
    if (stopping_)
        return false;
    waiting_.push_back(&viewer);
    viewer.parked = true;
    ++parked_;
    // Suspended while the lock is held, so ResumeWaiting cannot resume the connection before it
    // has been suspended.
    MHD_suspend_connection(viewer.connection);
    return true;
}

void LiveServer::ResumeWaiting()
{
    std::lock_guard lock(waitingMutex_);
    for (Viewer* viewer : waiting_)
        MHD_resume_connection(viewer->connection);
    // Only the list is emptied. `parked_` goes down when a viewer is back in its callback, which
    // is what Stop waits for.
    waiting_.clear();
}

void LiveServer::ViewerDone(Viewer* viewer)
{
    {
        std::lock_guard lock(waitingMutex_);
        // A resumed connection can close before ReadStream runs again; its parked count is then
        // taken back here, or Stop would wait for it in vain.
        if (viewer->parked) {
            --parked_;
            resumed_.notify_all();
        }
    }
    frames_.ViewerLeft();
    viewers_.fetch_sub(1);
    delete viewer;
    // Called after the count has dropped and with no lock held, so the hook may ask the server
    // about its viewers.
    if (hooks_.viewersChanged)
        hooks_.viewersChanged();
}

// Returns the bytes written, 0 after suspending the connection, or the end of the stream. One call
// serves at most one picture, and a picture may take several calls.
long LiveServer::ReadStream(Viewer& viewer, char* buffer, std::size_t max)
{
    if (viewer.parked) {
        std::lock_guard lock(waitingMutex_);
        viewer.parked = false;
        --parked_;
        resumed_.notify_all();
    }
    if (stopping_)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (!viewer.inPart) {
        std::shared_ptr<const LiveFrame> frame =
            viewer.first ? frames_.Current() : frames_.Newest();
        // A still picture is sent again after a while, so a viewer that went away is found
        // out by the write.
        const Clock::time_point now = Clock::now();
        // With repeatMs 5000, an unchanged picture is due again 5 seconds after it was last
        // picked; a viewer resumed after 3 seconds is suspended again. A new sequence number is
        // due at once.
        const bool due = frame && (frame->sequence != viewer.lastSequence ||
                                   now - viewer.lastSent >= std::chrono::milliseconds(options_.repeatMs));
        // Zero goes back only with the connection suspended; otherwise the library would keep
        // calling for data that is not there.
        if (!due)
            return Suspend(viewer) ? 0 : MHD_CONTENT_READER_END_OF_STREAM;
        // Made before `first` is cleared below, as the first boundary has no line end before it.
        viewer.header = live_http::PartHeader(frame->jpeg.size(), viewer.first);
        viewer.frame = std::move(frame);
        viewer.lastSequence = viewer.frame->sequence;
        viewer.lastSent = now;
        viewer.first = false;
        viewer.sent = 0;
        viewer.inPart = true;
    }
    std::size_t written = 0;
    const std::string& header = viewer.header;
    const std::string& jpeg = viewer.frame->jpeg;
    // `sent` runs over header and picture as one sequence. With a 100-byte header, a 1000-byte
    // picture and room for 600, this call copies 100 and then 500 bytes, and the next call copies
    // the last 500.
    while (written < max && viewer.sent < header.size() + jpeg.size()) {
        const bool inHeader = viewer.sent < header.size();
        const char* from = inHeader ? header.data() + viewer.sent
                                    : jpeg.data() + (viewer.sent - header.size());
        const std::size_t left = inHeader ? header.size() - viewer.sent
                                          : jpeg.size() - (viewer.sent - header.size());
        const std::size_t now = std::min(left, max - written);
        std::memcpy(buffer + written, from, now);
        written += now;
        viewer.sent += now;
    }
    // The next call then looks for a new picture, even if this one left room in the buffer.
    if (viewer.sent == header.size() + jpeg.size()) {
        viewer.inPart = false;
        viewer.frame.reset();  // holds no picture while waiting for the next
    }
    return static_cast<long>(written);
}

}  // namespace stillwave
