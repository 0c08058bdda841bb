#include "log/LogRecord.h"

#include <cstdio>

namespace stillwave {
namespace {

std::string Cut(std::string_view text, std::string_view fallback)
{
    if (text.empty())
        return std::string(fallback);
    return std::string(text.substr(0, kMaxLogTextBytes));
}

}  // namespace

SeverityIcon IconForSeverity(std::uint32_t severity)
{
    switch (severity & kSeverityMask) {
    case kSeverityError:
        return SeverityIcon::Error;
    case kSeverityQuestion:
        return SeverityIcon::Question;
    case kSeverityWarning:
        return SeverityIcon::Warning;
    default:
        return SeverityIcon::Information;
    }
}

bool SeverityAlerts(std::uint32_t severity)
{
    const std::uint32_t kind = severity & kSeverityMask;
    return kind != kSeverityWarning && kind != kSeverityInformation;
}

LogRecord MakeLogRecord(std::uint64_t id, std::string_view title, std::string_view message,
                        std::string_view location, std::uint32_t severity, std::time_t when)
{
    LogRecord record;
    record.id = id;
    record.severity = severity;
    record.title = Cut(title, "Message");
    record.message = Cut(message, "< NULL >");
    record.location = Cut(location, "");
    std::tm local{};
    if (localtime_r(&when, &local))
        record.time = FormatLogTime(local);
    return record;
}

std::string FormatLogTime(const std::tm& local)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02lu/%02lu/%lu - %02lu:%02lu:%02lu",
                  static_cast<unsigned long>(local.tm_mon + 1),
                  static_cast<unsigned long>(local.tm_mday),
                  static_cast<unsigned long>(local.tm_year + 1900),
                  static_cast<unsigned long>(local.tm_hour),
                  static_cast<unsigned long>(local.tm_min),
                  static_cast<unsigned long>(local.tm_sec));
    return text;
}

std::string LogRecordBlock(const LogRecord& record)
{
    std::string block;
    block.reserve(64 + record.time.size() + record.title.size() + record.message.size()
                  + record.location.size());
    block += "\r\nTime : ";
    block += record.time;
    block += "\r\nTitle : ";
    block += record.title;
    block += "\r\nMessage : ";
    block += record.message;
    block += "\r\nLocation : ";
    block += record.location;
    block += "\r\n";
    return block;
}

std::string LogDetailsText(const LogRecord& record)
{
    std::string text = "\r\n" + record.message;
    if (!record.location.empty())
        text += "\r\n\r\n" + record.location;
    return text;
}

}  // namespace stillwave
