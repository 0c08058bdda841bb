#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace stillwave {

// One place the camera picture is published to, as a status report shows it. The FTP server of
// "Settings" is reported with kind "ftp" and number 0; added destinations with their group's
// number. Nothing secret is kept: no URL, user name or password.
struct PublishTargetStatus {
    enum class Result { None, Ok, Failed };
    std::string kind;  // "ftp", "sftp", "webdav", "post", "s3"
    int number = 0;
    Result lastResult = Result::None;  // None: nothing has been tried yet
    std::time_t lastAt = 0;            // when the last result came; 0 when not known
    std::string lastFailure;           // the server's own reason, while the last one failed
    std::uint64_t waiting = 0;         // pictures still to upload (FTP: none, it keeps no queue)
    std::uint64_t sent = 0;
    std::uint64_t dropped = 0;

    bool operator==(const PublishTargetStatus&) const = default;
};

// What the engine is doing, in a form the live view server and the home-automation link send
// as they are (JSON). Values only: no setting text that could hold a secret.
struct EngineStatus {
    std::string version;
    std::time_t at = 0;  // when the report was made

    bool cameraConnected = false;
    bool grabbing = false;        // the frame grabber is running
    std::int32_t frameWidth = 0;  // the composed picture; 0 x 0 while there is none
    std::int32_t frameHeight = 0;
    double framesPerSecond = 0;   // frames that arrived over the last measuring window

    bool publishing = false;  // timed publishing ("Publishing")
    std::vector<PublishTargetStatus> targets;

    bool motionEnabled = false;
    int motionBrightness = 0;  // 0..1000
    int motionLevel = 0;       // 0..1000

    bool operator==(const EngineStatus&) const = default;
};

// {"version":..., "time":"2027-01-03T14:05:00Z", "camera":{"connected":..., "grabbing":...,
//  "width":..., "height":..., "fps":...}, "publishing":..., "destinations":[{"kind":"ftp",
//  "number":0, "last_result":"ok"|"failed"|"none", "last_time":"...", "last_failure":"...",
//  "waiting":..., "sent":..., "dropped":...}], "motion":{"enabled":..., "brightness":...,
//  "level":...}} on one line. Times are UTC; "last_time" is left out when not known.
std::string EngineStatusJson(const EngineStatus& status);
// RFC 3339 in UTC: "2027-01-03T14:05:00Z".
std::string UtcTimeText(std::time_t at);

// The newest report, for threads other than the engine's: the engine puts a fresh one in at
// least every second, any thread takes a copy.
class EngineStatusBoard {
public:
    void Put(EngineStatus status);
    EngineStatus Latest() const;
    std::string LatestJson() const;

private:
    mutable std::mutex mutex_;
    EngineStatus status_;
};

// Frames counted over whole measuring windows, so a rate reads steadily. Ticks are milliseconds
// (wrap-safe); one thread.
class FrameRateMeter {
public:
    static constexpr std::uint32_t kWindowMs = 2000;

    void Frame(std::uint32_t nowMs);
    // Frames per second over the last complete window; 0 once no frame came for a window.
    double Rate(std::uint32_t nowMs) const;

private:
    bool started_ = false;
    std::uint32_t windowStart_ = 0;
    std::uint32_t count_ = 0;
    double lastRate_ = 0;
};

}  // namespace stillwave
