#pragma once

#include "platform/WorkerThread.h"

namespace stillwave {

class EventLog;

// Posts the warning of a worker thread that would not stop to the event log, under
// "MainThread". A null log gives no report. The log must outlive the worker.
WorkerThread::AbandonedReport WarnInLog(EventLog* log);

}  // namespace stillwave
