/*
 * Turns two date texts and a file name into a time-lapse run over the picture archive. The inputs
 * are checked first, then the archive is opened, then the encoder runs with a callback that prints
 * progress. Bad input or a bad name pattern ends with kExitRefused, an unreadable archive or a
 * video that was not made with kExitFailed. The signal handler shares one atomic flag with the
 * run, which is how an interrupt reaches the encoder.
 */
#include "app/TimelapseCommand.h"

#include "archive/ArchiveSettings.h"
#include "archive/PictureArchive.h"
#include "archive/Timelapse.h"
#include "log/EventLog.h"
#include "platform/UserStore.h"

#include <atomic>
#include <csignal>

namespace stillwave {
namespace {

constexpr char kPrefix[] = "stillwave: ";

// At file scope because a signal handler is given only the signal number and has no object to
// reach.
std::atomic<bool> interrupted{false};

extern "C" void Interrupt(int)
{
    interrupted.store(true);
}

// SIGINT and SIGTERM set `interrupted` for as long as it lives.
class InterruptCatcher {
public:
    InterruptCatcher()
    {
        // Cleared before the handlers go in: a flag left by an earlier run is dropped, and a
        // signal arriving just after is kept.
        interrupted.store(false);
        struct sigaction action {};
        action.sa_handler = Interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &savedInt_);
        sigaction(SIGTERM, &action, &savedTerm_);
    }
    ~InterruptCatcher()
    {
        sigaction(SIGINT, &savedInt_, nullptr);
        sigaction(SIGTERM, &savedTerm_, nullptr);
    }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

private:
    struct sigaction savedInt_ {};
    struct sigaction savedTerm_ {};
};

}  // namespace

TimelapseCommand::TimelapseCommand(const ConfigTree& tree, std::string programFolder,
                                   CommandOutput& output, std::FILE* progress)
    : tree_(tree), programFolder_(std::move(programFolder)), output_(output), progress_(progress)
{
}

int TimelapseCommand::Refuse(const std::string& problem)
{
    output_.err += kPrefix + problem + "\n";
    return kExitRefused;
}

int TimelapseCommand::Run(const std::string& from, const std::string& to, const std::string& out)
{
    const std::optional<std::time_t> start = ParseLocalDateTime(from);
    std::optional<std::time_t> end = ParseLocalDateTime(to);
    if (!start || !end)
        return Refuse("FROM and TO are dates as YYYY-MM-DD or YYYY-MM-DDTHH:MM, not \"" +
                      (start ? to : from) + "\"");
    // Ten characters is the length of YYYY-MM-DD. With TO 2024-05-01 the end becomes the start of
    // 2024-05-02, so FROM may name the same day without failing the next check.
    if (to.size() == 10)  // a day alone: up to its end
        end = StartOfNextDay(*end);
    if (*end <= *start)
        return Refuse("TO must come after FROM");
    if (out.empty())
        return Refuse("OUT must name the video file");

    const ArchiveSettings settings = ArchiveSettings::Read(tree_, programFolder_);
    std::string reason;
    std::optional<ArchiveNamePattern> pattern =
        ArchiveNamePattern::Make(settings.namePattern, &reason);
    if (!pattern)
        return Refuse(reason);
    UserStore store;
    EventLog log(store);
    // Only read: no bounds, so nothing is deleted.
    PictureArchive archive(log, settings.folder, std::move(*pattern), {});
    if (!archive.Open(*start)) {
        output_.err += kPrefix + std::string("the archive folder ") + settings.folder +
                       " cannot be read\n";
        return kExitFailed;
    }

    InterruptCatcher catcher;
    // No tenth equals -1, so the first call prints even at 0%.
    int lastTenth = -1;
    const TimelapseEncoder::Result result = MakeTimelapse(
        archive, *start, *end, settings.video, out, interrupted,
        [this, &lastTenth](std::size_t done, std::size_t total) {
            // Integer division gives one line per tenth reached: of 45 pictures, 4 done gives 40 /
            // 45 = 0 and 5 done gives 50 / 45 = 1, shown as 10%. The total is the divisor, so it
            // must not be zero.
            const int tenth = static_cast<int>(done * 10 / total);
            if (tenth == lastTenth)
                return;
            lastTenth = tenth;
            std::fprintf(progress_, "Timelapse: %zu of %zu pictures (%d%%)\n", done, total,
                         tenth * 10);
            std::fflush(progress_);
        });
    if (!result.done) {
        output_.err += kPrefix + std::string("no video was made: ") + result.reason + "\n";
        return kExitFailed;
    }
    output_.err += "Timelapse: " + out + " made of " + std::to_string(result.frames) +
                   " pictures" +
                   (result.skipped ? " (" + std::to_string(result.skipped) +
                                         " that could not be read passed over)"
                                   : "") +
                   "\n";
    return kExitDone;
}

}  // namespace stillwave
