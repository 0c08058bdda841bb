#include "log/WorkerWarnings.h"

#include "log/EventLog.h"
#include "log/LogRecord.h"

namespace stillwave {

WorkerThread::AbandonedReport WarnInLog(EventLog* log)
{
    if (log == nullptr)
        return {};
    return [log](const std::string& warning) {
        log->Post("MainThread", warning, "", kSeverityWarning);
    };
}

}  // namespace stillwave
