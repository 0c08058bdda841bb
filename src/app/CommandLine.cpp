/*
 * Turns the command line into a mode and, in console mode, into one piece of work. The constructor
 * registers the options, parses the arguments and checks that they go together, leaving either an
 * error text or a mode behind. Run then tests the options in a fixed order, hands the chosen one
 * to SettingsCommands and returns the exit status. Results collect in the caller's CommandOutput,
 * except where a question must be seen after them. The line readers at the end are passed to
 * commands as callbacks, so input is read only when a command asks for it.
 */
#include "app/CommandLine.h"

#include "BuildConfig.h"
#include "app/AppFolders.h"
#include "capture/DeviceList.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <vector>
#include <termios.h>
#include <unistd.h>

namespace stillwave {
namespace {

// The options that do their work and end; at most one of them at a time.
constexpr const char* kWorkOptions[] = {"get", "set", "set-password", "list-settings",
                                        "list-devices", "print-data-folder", "trust-host-key",
                                        "add-live-token", "timelapse"};

// Longest secret line kept: more than any setting takes, so a longer one is refused whole
// rather than cut.
constexpr std::size_t kMaxSecretLine = 4096;

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// An entry with a value name takes one value; one without is a plain switch. The names must match
// those tested in the constructor and in Run: Qt answers a query for an unregistered name with a
// warning and "not set".
void AddOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(Text(
        "Turns a video capture device into a published webcam. Without options it opens its "
        "window.\n"
        "NAME is a setting of group \"Settings\"; GROUP/NAME names one of another group.\n"
        "Exit status: 0 done, 1 a file could not be read or written (or a server not reached), "
        "2 refused (an unknown name, a bad value, a bad command line, a key not trusted)."));
    parser.addOptions({
        {Text("get"), Text("Prints the value of setting NAME; a password shows as \"set\" or "
                           "\"empty\"."),
         Text("NAME")},
        {Text("set"), Text("Sets NAME to VALUE; more NAME=VALUE may follow. Values are checked "
                           "against the setting's kind and bounds; when one is refused nothing "
                           "is written. A running copy is told to reload its settings."),
         Text("NAME=VALUE")},
        {Text("set-password"), Text("Sets password NAME to a line read from standard input."),
         Text("NAME")},
        {Text("list-settings"), Text("Lists every setting: name, kind and value; passwords as "
                                     "\"set\" or \"empty\".")},
        {Text("list-devices"), Text("Lists the capture devices: the index \"DriverIndex\" "
                                    "chooses, name and version.")},
        {Text("trust-host-key"), Text("Fetches the host key of SFTP destination DESTINATION "
                                      "(N of group \"Destination N\"), prints its fingerprint "
                                      "and, once you answer yes, stores it in \"KnownHosts\" "
                                      "of the program folder. A changed key is refused."),
         Text("DESTINATION")},
        {Text("timelapse"), Text("Makes an H.264 video (MP4) at OUT of the archive's pictures "
                                 "from FROM to TO, given as YYYY-MM-DD or YYYY-MM-DDTHH:MM "
                                 "(a date alone as TO: to the end of that day): stillwave "
                                 "--timelapse FROM TO OUT. Progress goes to standard error."),
         Text("FROM")},
        {Text("add-live-token"), Text("Makes a new access token of the live view server under "
                                      "LABEL (group \"Live Tokens\") and prints it. "
                                      "--set \"Live Tokens/LABEL=\" revokes it."),
         Text("LABEL")},
        {Text("headless"), Text("Runs the engine without a window, on the same profile.")},
        {Text("print-data-folder"), Text("Prints the folder of shipped data this copy reads.")},
        {{Text("h"), Text("help")}, Text("Displays this help and exits.")},
        {{Text("v"), Text("version")}, Text("Displays the version and exits.")},
    });
    // Only feeds the help text: the parser collects positional arguments whether or not they are
    // described. --timelapse gets its TO and OUT that way too.
    parser.addPositionalArgument(Text("NAME=VALUE"), Text("More settings for --set."),
                                 Text("[NAME=VALUE...]"));
}

bool IsSet(const QCommandLineParser& parser, const char* name)
{
    return parser.isSet(Text(name));
}

std::string Value(const QCommandLineParser& parser, const char* name)
{
    return parser.value(Text(name)).toStdString();
}

// Turns terminal echo off for as long as it lives.
class EchoOff {
public:
    // Both terminal calls must succeed before active_ is set, so the destructor never writes back
    // settings that were not read.
    explicit EchoOff(int fd) : fd_(fd)
    {
        if (tcgetattr(fd_, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards what was typed but not yet read, so keys pressed before the
        // prompt do not become part of the secret.
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (active_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    // A copy would restore the terminal a second time, perhaps after someone else had changed it.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

// Neither prints nor exits; the outcome stays in error_ and mode_. After a failed parse mode_ is
// still Window, so Parsed must be asked before GetMode is believed.
CommandLine::CommandLine(const QStringList& arguments)
    : parser_(std::make_unique<QCommandLineParser>())
{
    AddOptions(*parser_);
    if (!parser_->parse(arguments)) {
        error_ = parser_->errorText().toStdString();
        // Qt's own options are single-dash words, which compacted short options split into
        // letters; a long name or a missing value is ours alone.
        const QStringList unknown = parser_->unknownOptionNames();
        // "-platform" is read as p, l, a, t, f, o, r and m, all unknown and one letter long, so
        // this is true; "--bogus" gives one name of five letters and false. The test for an empty
        // list matters because all_of is true for no elements, which is what a missing value
        // leaves.
        mayHoldQtOptions_ = !unknown.isEmpty() &&
                            std::all_of(unknown.begin(), unknown.end(),
                                        [](const QString& name) { return name.size() == 1; });
        return;
    }
    // Decided before the checks below, so --help next to options that exclude each other still
    // shows the help.
    if (IsSet(*parser_, "help") || IsSet(*parser_, "version")) {
        mode_ = Mode::Console;
        return;
    }
    // Counts different options, not occurrences: --set given twice counts once.
    const auto chosen = std::count_if(std::begin(kWorkOptions), std::end(kWorkOptions),
                                      [this](const char* name) { return IsSet(*parser_, name); });
    const bool headless = IsSet(*parser_, "headless");
    // --get with --headless makes 1 + 1 = 2 and is refused. In "--timelapse A B C" the option
    // takes A as its value, which leaves B and C, the two positional arguments asked for. The
    // first complaint that fits is the one kept.
    if (chosen + (headless ? 1 : 0) > 1)
        error_ = "choose one of --get, --set, --set-password, --list-settings, --list-devices, "
                 "--print-data-folder, --trust-host-key, --add-live-token, --timelapse and "
                 "--headless";
    else if (IsSet(*parser_, "timelapse") && parser_->positionalArguments().size() != 2)
        error_ = "--timelapse takes FROM TO OUT";
    else if (!parser_->positionalArguments().isEmpty() && !IsSet(*parser_, "set") &&
             !IsSet(*parser_, "timelapse"))
        error_ = "unexpected argument \"" + parser_->positionalArguments().first().toStdString() +
                 "\"";
    mode_ = chosen > 0 ? Mode::Console : headless ? Mode::Headless : Mode::Window;
}

CommandLine::~CommandLine() = default;

std::string CommandLine::Complaint() const
{
    return "stillwave: " + error_ + "\nTry 'stillwave --help' for more information.\n";
}

// Needs a successful parse in console mode: whatever no test below catches is taken to be --set.
int CommandLine::Run(std::FILE* in, CommandOutput& output) const
{
    const QCommandLineParser& parser = *parser_;
    if (IsSet(parser, "help")) {
        output.out += parser.helpText().toStdString();
        return kExitDone;
    }
    if (IsSet(parser, "version")) {
        output.out += std::string("stillwave (Orvello Stillwave) ") + build::kVersion + "\n";
        return kExitDone;
    }
    if (IsSet(parser, "print-data-folder")) {
        // Qt knows the executable's folder only once an application object exists.
        output.out += AppFolders::DataFolder(QCoreApplication::applicationDirPath().toStdString()) +
                      "\n";
        return kExitDone;
    }
    SettingsCommands commands(AppFolders::ProgramFolder(), build::kProfileKey, output);
    if (IsSet(parser, "list-devices")) {
        DeviceList devices;
        return commands.ListDevices(devices);
    }
    if (IsSet(parser, "get"))
        return commands.Get(Value(parser, "get"));
    if (IsSet(parser, "list-settings"))
        return commands.ListSettings();
    if (IsSet(parser, "set-password")) {
        const std::string name = Value(parser, "set-password");
        // The callback refers to the local name, so it may be used only while SetPassword runs.
        return commands.SetPassword(name, [in, &name] {
            return ReadSecretLine(in, "Password for " + name + ": ");
        });
    }
    if (IsSet(parser, "add-live-token"))
        return commands.AddLiveToken(Value(parser, "add-live-token"));
    if (IsSet(parser, "trust-host-key")) {
        return commands.TrustHostKey(Value(parser, "trust-host-key"),
                                     [in, &output](const std::string& question) {
                                         // What was found comes before the question.
                                         std::fputs(output.out.c_str(), stdout);
                                         std::fputs(output.err.c_str(), stderr);
                                         // The question goes to standard error, which is not
                                         // buffered; without this flush it could overtake the text
                                         // still held for standard output.
                                         std::fflush(stdout);
                                         // Emptied because it has been printed; left in place it
                                         // would be shown again with the final output.
                                         output = {};
                                         return ReadAnswerLine(in, question);
                                     });
    }
    if (IsSet(parser, "timelapse")) {
        // The constructor let --timelapse through only with exactly two of these: TO, then OUT.
        const QStringList rest = parser.positionalArguments();
        return commands.MakeTimelapse(Value(parser, "timelapse"), rest[0].toStdString(),
                                      rest[1].toStdString(), stderr);
    }
    std::vector<std::string> assignments;
    // Values of --set come first, then the positional ones, whatever their order on the command
    // line: "--set A=1 B=2 --set C=3" yields A=1, C=3, B=2. All go to Set in one call, so it can
    // check them together.
    for (const QString& assignment : parser.values(Text("set")) + parser.positionalArguments())
        assignments.push_back(assignment.toStdString());
    return commands.Set(assignments);
}

namespace {

// One line of `in`, its line end removed; none at once at the end of the input.
std::optional<std::string> ReadLine(std::FILE* in)
{
    std::string line;
    // Tells an empty line from the end of input: a lone line end gives an empty string, no
    // character at all gives none. A last line without a line end still counts.
    bool readAny = false;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF) {
        readAny = true;
        if (c == '\n')
            break;
        // Characters past the limit are still read, so the rest of a long line is not taken for
        // the next one.
        if (line.size() < kMaxSecretLine)
            line.push_back(static_cast<char>(c));
    }
    if (!readAny)
        return std::nullopt;
    // Input with Windows line ends: "yes\r\n" comes back as "yes".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> ReadSecretLine(std::FILE* in, const std::string& prompt)
{
    // With a pipe or a file as input there is no prompt and the terminal is left alone.
    const int fd = fileno(in);
    const bool terminal = fd >= 0 && isatty(fd);
    std::unique_ptr<EchoOff> echoOff;
    if (terminal) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        echoOff = std::make_unique<EchoOff>(fd);
    }
    std::optional<std::string> line = ReadLine(in);
    if (terminal) {
        // Echo is back before anything else is written. The line break stands in for the Enter
        // key, which was not echoed.
        echoOff.reset();
        std::fputs("\n", stderr);
    }
    return line;
}

std::optional<std::string> ReadAnswerLine(std::FILE* in, const std::string& question)
{
    // Asked whether or not a terminal answers: a script piping its answer in sees it too.
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    return ReadLine(in);
}

}  // namespace stillwave
