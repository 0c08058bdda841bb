#include "delivery/EmailImage.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/MimeMessage.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace stillwave {
namespace {

constexpr std::string_view kTitle = "E-mail Image";

}  // namespace

bool OpenWithDesktop(const std::string& path)
{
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
            *failure = "No program opened the e-mail message. It is saved as\n" + path +
                       "\nOpen that file with your mail program, or set one up to open .eml "
                       "files.";
        return false;
    }
    return true;
}

}  // namespace stillwave
