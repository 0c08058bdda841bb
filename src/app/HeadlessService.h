#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace stillwave {

class Engine;
class SingleInstance;
class TerminationSignals;
class UserStore;
struct LogRecord;

// `stillwave --headless`: the engine with no window, for a machine without a display (a user
// service). Same program folder, profile, overlay set, single-instance lock and "Log.txt" as the
// window; it never shows the setup wizard, so a profile that was never set up is refused. Every
// event-log entry also goes to standard error as one line, for the service manager's journal.
// SIGTERM and SIGINT end it cleanly (saved); SIGHUP reads the profile and the overlay set again
// and applies them without a restart.
class HeadlessService : public QObject {
    Q_OBJECT
public:
    // Exit codes.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;    // another copy runs, or the settings could not be saved
    static constexpr int kRefused = 2;   // the profile was never set up

    HeadlessService();
    ~HeadlessService() override;

    // Start-up; then the event loop runs until a request to end. Returns the exit code.
    int Run();

    // The one line an event-log entry becomes on standard error: time, title, message and,
    // when there is one, location, with line breaks inside a text shown as spaces.
    static std::string StandardErrorLine(const LogRecord& record);

private:
    bool ClaimSingleInstance();
    bool ProfileIsSetUp() const;
    void Start();
    void OnSignal(int signalNumber);

    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<UserStore> store_;
    std::unique_ptr<Engine> engine_;
    bool endRequested_ = false;
};

}  // namespace stillwave
