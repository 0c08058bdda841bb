#pragma once

#include <QObject>

class QSocketNotifier;

namespace stillwave {

// Turns SIGTERM, SIGINT and SIGHUP into a queued Qt signal on the thread that owns this object:
// the first two ask the program to save its state and end cleanly (the session ends, or it is
// told to stop), SIGHUP to reload its settings from disk.
// The handlers are installed by Install() as early as possible; a signal that arrives before an
// event loop runs is kept and delivered once events are processed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the process-wide handlers. Call once, before any other thread exists.
    static bool Install();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void Received(int signalNumber);

private:
    void Drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace stillwave
