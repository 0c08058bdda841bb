/*
 * Turns a snapshot of the engine into one line of JSON, and holds the two parts that keep such
 * snapshots current. A frame rate meter counts frames by millisecond ticks, and a mutex-guarded
 * board hands the newest snapshot from the thread that puts it to the threads that read it.
 * Rendering works on values alone, so it needs no lock.
 */
#include "app/EngineStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>

namespace stillwave {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new one.
const char* ResultName(PublishTargetStatus::Result result)
{
    switch (result) {
    case PublishTargetStatus::Result::Ok:
        return "ok";
    case PublishTargetStatus::Result::Failed:
        return "failed";
    case PublishTargetStatus::Result::None:
        break;
    }
    return "none";
}

QJsonObject TargetJson(const PublishTargetStatus& target)
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), Text(target.kind));
    object.insert(QStringLiteral("number"), target.number);
    object.insert(QStringLiteral("last_result"), QLatin1String(ResultName(target.lastResult)));
    // Without this test an unknown time would be reported as 1970-01-01T00:00:00Z.
    if (target.lastAt != 0)
        object.insert(QStringLiteral("last_time"), Text(UtcTimeText(target.lastAt)));
    if (!target.lastFailure.empty())
        object.insert(QStringLiteral("last_failure"), Text(target.lastFailure));
    // Counts stay exact in a double far beyond anything a queue holds.
    object.insert(QStringLiteral("waiting"), static_cast<double>(target.waiting));
    object.insert(QStringLiteral("sent"), static_cast<double>(target.sent));
    object.insert(QStringLiteral("dropped"), static_cast<double>(target.dropped));
    return object;
}

}  // namespace

// Uses gmtime_r because gmtime shares one static buffer between threads. A year that does not fit
// gives an empty text. tm_year counts from 1900 and tm_mon from 0, so 127 and 0 become "2027-01".
std::string UtcTimeText(std::time_t at)
{
    std::tm parts{};
    if (!gmtime_r(&at, &parts))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// QJsonObject keeps its keys sorted, so members come out by name, not in the order inserted here.
// The rate is rounded by adding a half before the cut: 14.987 gives 1499.2, then 1499, then 14.99.
std::string EngineStatusJson(const EngineStatus& status)
{
    QJsonObject camera;
    camera.insert(QStringLiteral("connected"), status.cameraConnected);
    camera.insert(QStringLiteral("grabbing"), status.grabbing);
    camera.insert(QStringLiteral("width"), status.frameWidth);
    camera.insert(QStringLiteral("height"), status.frameHeight);
    // Two decimals are all a rate shows; the rest is noise of the measuring window.
    camera.insert(QStringLiteral("fps"), static_cast<double>(
                                             static_cast<long long>(status.framesPerSecond * 100 + 0.5)) /
                                             100);

    QJsonArray targets;
    for (const PublishTargetStatus& target : status.targets)
        targets.append(TargetJson(target));

    QJsonObject motion;
    motion.insert(QStringLiteral("enabled"), status.motionEnabled);
    motion.insert(QStringLiteral("brightness"), status.motionBrightness);
    motion.insert(QStringLiteral("level"), status.motionLevel);

    QJsonObject object;
    object.insert(QStringLiteral("version"), Text(status.version));
    object.insert(QStringLiteral("time"), Text(UtcTimeText(status.at)));
    object.insert(QStringLiteral("camera"), camera);
    object.insert(QStringLiteral("publishing"), status.publishing);
    object.insert(QStringLiteral("destinations"), targets);
    object.insert(QStringLiteral("motion"), motion);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

void EngineStatusBoard::Put(EngineStatus status)
{
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
}

// Returns a copy made while the lock is held; a reference would let a reader see a Put half done.
EngineStatus EngineStatusBoard::Latest() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

// The lock is already released when the text is built, so a slow rendering never holds up Put.
std::string EngineStatusBoard::LatestJson() const
{
    return EngineStatusJson(Latest());
}

// A window is closed only by a frame that comes at or after its end. With frames every 100 ms from
// 0, the one at 2000 finds 20 counted and stores 20 * 1000 / 2000 = 10.
void FrameRateMeter::Frame(std::uint32_t nowMs)
{
    if (!started_) {
        started_ = true;
        windowStart_ = nowMs;
        count_ = 0;
    }
    // Unsigned subtraction survives the tick counter's wrap: from 4294967000 to 704 is 1000 ms.
    const std::uint32_t elapsed = nowMs - windowStart_;
    if (elapsed >= kWindowMs) {
        lastRate_ = count_ * 1000.0 / elapsed;
        windowStart_ = nowMs;
        count_ = 0;
    }
    // Counted after the window check, so the frame that closes one window is the first of the
    // next.
    ++count_;
}

double FrameRateMeter::Rate(std::uint32_t nowMs) const
{
    if (!started_)
        return 0;
    // Until the first window is over the result is 0. With 20 frames counted and none since, 4000
    // ms gives 5 and 20000 ms gives 1.
    const std::uint32_t elapsed = nowMs - windowStart_;
    // A window that is over but has not been closed by a frame counts as it stands, so the
    // rate falls when frames stop instead of keeping the last value forever.
    if (elapsed >= kWindowMs)
        return count_ * 1000.0 / elapsed;
    return lastRate_;
}

}  // namespace stillwave
