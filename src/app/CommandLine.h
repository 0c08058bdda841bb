#pragma once

#include "app/SettingsCommands.h"

#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

class QCommandLineParser;

namespace stillwave {

// The program's options (GNU style, through QCommandLineParser). Without any the program opens
// its window; the settings options, --list-devices, --print-data-folder, --help, --version and
// --trust-host-key each do their work and end, with no display needed.
class CommandLine {
public:
    enum class Mode { Window, Headless, Console };

    explicit CommandLine(const QStringList& arguments);
    ~CommandLine();

    // False for an unknown option, a missing value or options that do not go together;
    // ErrorText says which.
    bool Parsed() const { return error_.empty(); }
    const std::string& ErrorText() const { return error_; }
    // Whether a failed parse may only have met options of Qt's own (such as "-platform"), which
    // the application object takes off the command line: parse again once it exists.
    bool MayHoldQtOptions() const { return mayHoldQtOptions_; }
    Mode GetMode() const { return mode_; }

    // Console mode: does the work. `in` gives --set-password its secret.
    int Run(std::FILE* in, CommandOutput& output) const;
    // The complaint for a failed parse, with the pointer to --help.
    std::string Complaint() const;

private:
    std::unique_ptr<QCommandLineParser> parser_;
    std::string error_;
    bool mayHoldQtOptions_ = false;
    Mode mode_ = Mode::Window;
};

// Reads one line (its line end removed) from `in`; none at once at the end of the input. On a
// terminal it asks on standard error and does not echo what is typed.
std::optional<std::string> ReadSecretLine(std::FILE* in, const std::string& prompt);
// Asks `question` on standard error and reads one line of answer from `in`, with echo.
std::optional<std::string> ReadAnswerLine(std::FILE* in, const std::string& question);

}  // namespace stillwave
