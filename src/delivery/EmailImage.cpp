/*
 * Passes an e-mail to the user's mail program by way of a file; a failure to write or open it is
 * logged and ends the run.
 */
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
    // fromLocalFile keeps characters such as "#" and "%" as part of the file name, where a parsed
    // URL would give them a meaning.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool EmailImage(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                const std::string& folder, const FileOpener& open)
{
    MimeMessage message;
    ComposeUnsentEmail(tree, picture, log, &message);
    const std::string path = JoinPath(folder, kUnsentEmailFileName);
    std::string reason;
    if (!AtomicFile::Write(path, message.Write(), AtomicFile::Access::Shared, &reason)) {
        log.Post(kTitle, "Unable to write the e-mail message: " + reason, path, kSeverityError);
        return false;
    }
    // An empty opener counts as a failed one, since calling an empty std::function throws. The
    // written file stays in the folder.
    if (!open || !open(path)) {
        log.Post(kTitle, "Unable to open the e-mail message with the mail program", path,
                 kSeverityError);
        return false;
    }
    return true;
}

}  // namespace stillwave
