/*
 * Writes upload and motion events as compact JSON objects, with the time in UTC. An upload event
 * carries the same keys whatever the result, so a reader finds an empty "reason" rather than none.
 */
#include "automation/EventJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace stillwave {
namespace {

// gmtime_r fills a local buffer, so an upload thread and the motion path can be here at the same
// time. The text takes 20 characters for a four-digit year, within the 32.
QString UtcTime(std::time_t at)
{
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return QString::fromLatin1(text);
}

std::string Text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

std::string UploadEventJson(const UploadEvent& event, const std::string& camera)
{
    QJsonObject json;
    json[QLatin1String("event")] = QLatin1String("upload");
    json[QLatin1String("camera")] = QString::fromStdString(camera);
    json[QLatin1String("destination")] = QString::fromStdString(event.destination);
    json[QLatin1String("name")] = QString::fromStdString(event.name);
    json[QLatin1String("result")] = QLatin1String(event.ok ? "ok" : "error");
    json[QLatin1String("reason")] = QString::fromStdString(event.reason);
    json[QLatin1String("time")] = UtcTime(event.at);
    return Text(json);
}

std::string MotionEventJson(std::time_t at, const std::string& camera)
{
    QJsonObject json;
    json[QLatin1String("event")] = QLatin1String("motion");
    json[QLatin1String("camera")] = QString::fromStdString(camera);
    json[QLatin1String("time")] = UtcTime(at);
    return Text(json);
}

}  // namespace stillwave
