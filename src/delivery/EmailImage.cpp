#include "delivery/EmailImage.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <optional>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/MimeMessage.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Subprocess.h"

namespace stillwave {
namespace {

constexpr std::string_view kTitle = "E-mail Image";
// The user waits for the answer: a desktop file name, asked for with a short deadline.
constexpr int kAskMs = 3000;
constexpr int kStopGraceMs = 200;
constexpr std::size_t kMostAnswerBytes = 4096;

// The desktop's program for mail messages as xdg-mime names it ("" when none is set), or none
// when xdg-mime cannot be asked.
std::optional<std::string> DefaultMailProgram()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return std::nullopt;
    Subprocess::Options options;
    options.stderrPath = "/dev/null";
    options.captureLimitBytes = kMostAnswerBytes;
    options.stopGraceMs = kStopGraceMs;
    const Subprocess::Result answer = Subprocess::Run(
        xdgMime.toStdString(), {"query", "default", "message/rfc822"}, options, kAskMs);
    if (!answer.finished || answer.exitCode != 0)
        return std::nullopt;
    return QString::fromStdString(answer.output).trimmed().toStdString();
}

}  // namespace

bool OpenWithDesktop(const std::string& path)
{
    // Without a mail program xdg-open hands the message to a web browser, or to nothing, and
    // says so only in an exit code once it has tried them all: ask first.
    if (const std::optional<std::string> program = DefaultMailProgram(); program && program->empty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool EmailImage(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                const std::string& folder, const FileOpener& open, std::string* failure)
{
    MimeMessage message;
    ComposeUnsentEmail(tree, picture, log, &message);
    const std::string path = JoinPath(folder, kUnsentEmailFileName);
    std::string reason;
    if (!AtomicFile::Write(path, message.Write(), AtomicFile::Access::Shared, &reason)) {
        log.Post(kTitle, "Unable to write the e-mail message: " + reason, path, kSeverityError);
        if (failure)
            *failure = "The e-mail message could not be written to " + path + ": " + reason;
        return false;
    }
    if (!open || !open(path)) {
        // The message is there all the same: the user can still open it by hand. The user is
        // told in the window, so this is no error that brings the log up as well.
        log.Post(kTitle, "No program opened the e-mail message " + path, path, kSeverityWarning);
        if (failure)
            *failure = "No program opened the e-mail message. It is saved here:\n" + path +
                       "\n\nOpen that file with your mail program, or set one up to open .eml "
                       "files.";
        return false;
    }
    return true;
}

}  // namespace stillwave
