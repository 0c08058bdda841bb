/*
 * Runs the engine as a process without a window, from claiming the single instance to the exit
 * code. Run refuses a profile that was never set up, starts the engine's parts in order, waits in
 * the Qt event loop and then shuts down. Signals reach OnSignal, which either reloads the files or
 * ends that loop. Log entries are echoed to standard error, one line each.
 */
#include "app/HeadlessService.h"

#include "app/Engine.h"
#include "app/ProfileFiles.h"
#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/UserStore.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace stillwave {
namespace {

// Line breaks inside a text would split one entry over several journal lines.
std::string OneLine(const std::string& text)
{
    // Each break becomes one space, so the length stays the same and "\r\n" leaves two spaces.
    std::string line = text;
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

// One write per line, so lines of different threads never mix.
void WriteStandardError(const std::string& line)
{
    // write may take only part of the text: if 60 of 100 bytes went out, the next call starts at
    // byte 60 with 40 left.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (written <= 0)
            return;  // nobody reads it: the log file still has the entry
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

// Connected before Run has made the engine, which is why OnSignal tests engine_ for null.
HeadlessService::HeadlessService()
    : signals_(std::make_unique<TerminationSignals>()),
      instance_(std::make_unique<SingleInstance>())
{
    connect(signals_.get(), &TerminationSignals::Received, this, &HeadlessService::OnSignal);
}

HeadlessService::~HeadlessService() = default;

std::string HeadlessService::StandardErrorLine(const LogRecord& record)
{
    std::string line = record.time + " " + OneLine(record.title) + ": " + OneLine(record.message);
    if (!record.location.empty())
        line += " (" + OneLine(record.location) + ")";
    return line + "\n";
}

// The instance is claimed before the store and the engine exist. kFailed means that the claim or
// the final save failed, kRefused that the profile is not set up.
int HeadlessService::Run()
{
    if (!ClaimSingleInstance())
        return kFailed;
    store_ = std::make_unique<UserStore>();
    engine_ = std::make_unique<Engine>(*store_);
    if (!ProfileIsSetUp()) {
        std::fprintf(stderr,
                     "Orvello Stillwave: the profile in %s has never been set up.\n"
                     "Set it up with the settings command line first: stillwave --set NAME=VALUE "
                     "... and stillwave --set-password NAME (see stillwave --help), or by "
                     "starting the window once.\n",
                     engine_->ProgramFolder().c_str());
        std::fflush(stderr);
        return kRefused;
    }
    Start();
    // QCoreApplication::exit has no effect before exec runs, so a signal handled during Start is
    // remembered in the flag; without the test the loop would start and wait for another one.
    if (!endRequested_)
        QCoreApplication::exec();
    // The result is kept because Close and Sync must still run when the save failed.
    const bool saved = engine_->Shutdown();
    engine_->Close();
    store_->Sync();
    return saved ? kDone : kFailed;
}

bool HeadlessService::ClaimSingleInstance()
{
    if (instance_->Acquire(SingleInstance::Role::Headless))
        return true;
    // The holder is asked for only after a failed claim; without a process number above 0 the
    // shorter message is printed.
    const SingleInstance::Holder holder = instance_->LockHolder();
    if (holder.pid > 0) {
        std::fprintf(stderr, "Orvello Stillwave is already running%s (process %lld).\n",
                     holder.headless ? " as a headless copy" : "", holder.pid);
    } else {
        std::fprintf(stderr, "Orvello Stillwave is already running.\n");
    }
    std::fflush(stderr);
    return false;
}

// Read before anything is written: a refused start leaves the program folder as it was.
bool HeadlessService::ProfileIsSetUp() const
{
    // Loading into a separate tree leaves the engine's own untouched until OpenFiles. The file key
    // is set before Load, so the files are read with the key the engine uses.
    ConfigTree tree;
    tree.SetFileKey(engine_->Tree().FileKey());
    ProfileFiles(engine_->ProgramFolder()).Load(tree);
    return ProfileFiles::IsUsable(tree);
}

void HeadlessService::Start()
{
    // Set before OpenFiles, so that "Application Started" is echoed too.
    engine_->Log().SetEcho([](const LogRecord& record) {
        WriteStandardError(StandardErrorLine(record));
    });
    engine_->OpenFiles();
    engine_->CountRun();
    // Comes before ConnectCapture, so the frame flow is already listening when the connection
    // changes and can follow the picture size.
    engine_->StartFrameFlow(true);
    engine_->ConnectCapture();
    engine_->StartWorkers();
}

// SIGHUP reloads and keeps running; every other signal passed on ends the program. Once the end is
// requested, SIGHUP is ignored, so no reload touches parts that are being shut down.
void HeadlessService::OnSignal(int signalNumber)
{
    if (signalNumber == SIGHUP) {
        // What the settings command line wrote; a damaged file keeps what is in force.
        if (engine_ && !endRequested_)
            engine_->ReloadFiles();
        return;
    }
    endRequested_ = true;
    QCoreApplication::exit(0);
}

}  // namespace stillwave
