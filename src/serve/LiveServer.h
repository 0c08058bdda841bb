#pragma once

#include "serve/LiveFrames.h"
#include "serve/LiveTokens.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct MHD_Connection;
struct MHD_Daemon;

namespace stillwave {

class LiveDeadlines;

// The live view server over libmicrohttpd, on threads of its own (a small pool, each polling
// its share of the connections; a stream viewer with nothing to send is suspended until the
// next picture, so no thread waits on a viewer): GET /snapshot.jpg, /stream.mjpg, /status.json and / (the live
// page, with live.js and live.css). Bound to an address beyond loopback, every request needs an
// access token: "Authorization: Bearer TOKEN", "?token=TOKEN", or the session cookie the page
// was given when it was opened with a token. TLS (GnuTLS, as Debian builds libmicrohttpd) when
// a certificate and a key are set.
class LiveServer {
public:
    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 8088;  // 0: any free port (Port() tells which)
        std::uint32_t maxFps = 10;
        std::uint32_t maxViewers = 20;
        int jpegQuality = 75;
        std::string certificateFile;  // PEM; both set: HTTPS
        std::string keyFile;
        // A connection whose request headers are not all in by then is closed, however slowly
        // they keep coming; a connection with nothing going either way, after the idle time.
        std::uint32_t headerTimeoutMs = 10000;
        std::uint32_t idleTimeoutSeconds = 30;
        // A still picture is sent again this often, so a viewer that went away is noticed.
        std::uint32_t repeatMs = 2000;
    };

    struct Hooks {
        LiveFrames::PictureSource picture;        // the composed picture; any thread
        std::function<std::string()> statusJson;  // the engine's status report; any thread
        // A stream viewer came or went; on a connection thread, so it must not wait. May be
        // empty.
        std::function<void()> viewersChanged;
    };

    LiveServer(Options options, Hooks hooks);
    ~LiveServer();  // Stop()
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // False, with a text for the user, when it cannot listen: no token while bound beyond
    // loopback, an address that is not one, a port in use, a certificate that cannot be read.
    bool Start(std::string* problem);
    // Lets every viewer go and closes every connection; within a few seconds whatever the
    // peers do.
    void Stop();
    bool Running() const { return daemon_ != nullptr; }

    // The tokens in force from the next request on (a revoked one is refused at once, and so
    // are the page sessions opened with it). Any thread.
    void SetTokens(std::vector<LiveTokens::Token> tokens);
    // A new picture was composed. Any thread; never waits.
    void PictureChanged() { frames_.PictureChanged(); }

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:8088/" and the snapshot and stream URLs; no token in them.
    std::vector<std::string> Urls() const;
    bool TokenRequired() const;
    int Viewers() const { return viewers_.load(); }
    LiveFrames& Frames() { return frames_; }

private:
    struct Viewer;
    struct Connection;
    struct Glue;  // libmicrohttpd's callbacks
    friend struct Glue;

    int Handle(MHD_Connection* connection, const std::string& path);
    // Whether the request may be answered; for the page, `newSession` gets the cookie value
    // to give when it came with a token.
    bool Authorized(MHD_Connection* connection, std::string* newSession);
    int Snapshot(MHD_Connection* connection);
    int Stream(MHD_Connection* connection);
    int Page(MHD_Connection* connection, const std::string& session);
    long ReadStream(Viewer& viewer, char* buffer, std::size_t max);
    void ViewerDone(Viewer* viewer);
    // Parks a viewer until the next picture (or until a still one is due again); false when
    // stopping, when it must end instead.
    bool Suspend(Viewer& viewer);
    // Lets every parked viewer go on; the waker's work, and Stop's.
    void ResumeWaiting();
    void Wake();

    const Options options_;
    const Hooks hooks_;
    LiveFrames frames_;
    MHD_Daemon* daemon_ = nullptr;
    std::uint16_t port_ = 0;
    std::string certificate_;  // PEM texts, kept for as long as the daemon runs
    std::string key_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> viewers_{0};
    std::unique_ptr<LiveDeadlines> deadlines_;

    std::mutex waitingMutex_;  // taken before libmicrohttpd's own in suspend and resume
    std::vector<Viewer*> waiting_;  // suspended viewers: never freed while suspended
    std::condition_variable resumed_;  // Stop waits on it for the parked viewers to go on
    int parked_ = 0;  // suspended or resumed, and not yet back in their callback
    std::thread waker_;

    mutable std::mutex tokensMutex_;
    std::vector<LiveTokens::Token> tokens_;
    std::map<std::string, std::string> sessions_;  // cookie value -> the token it was opened by
};

}  // namespace stillwave
