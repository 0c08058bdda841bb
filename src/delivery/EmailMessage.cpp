/*
 * Fills a MimeMessage from the e-mail settings in two forms, one complete for sending and one for
 * the user to finish. Both read the settings anew on each call and share AttachPicture, which
 * checks the file name, asks the source for a picture and has EncodeEmailPicture turn it into
 * bytes. A picture that cannot be had or encoded costs the message its attachment, and composing
 * goes on.
 */
#include "delivery/EmailMessage.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "imaging/ImageType.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/MimeMessage.h"

namespace stillwave {
namespace {

// Also stands over picture failures in the e-mails that ComposeEmail makes.
constexpr std::string_view kImageTitle = "E-mail Image";
// The message text is read up to this length, longer than the customary 1023 of other texts.
constexpr std::size_t kMaxBodyBytes = 4095;

void AttachPicture(const SettingsReader& settings, const EmailPictureSource& source,
                   EventLog& log, MimeMessage* message)
{
    const std::string fileName = settings.Text(SettingId::EmailFilename);
    // The source is tested too, since calling an empty std::function throws.
    if (fileName.empty() || ImageTypeFromExtension(fileName) == ImageType::Unknown || !source)
        return;  // before a picture is asked for: "snapshot.gif" goes without one
    std::string encoded;
    if (EncodeEmailPicture(source(), fileName, JpegQualityOf(settings), log, &encoded))
        message->AddAttachment(fileName, encoded.data(), encoded.size(), MimePart::kAttachment);
}

}  // namespace

bool EncodeEmailPicture(const QImage& picture, std::string_view fileName, std::uint8_t jpegQuality,
                        EventLog& log, std::string* encoded)
{
    if (picture.isNull())
        return false;
    Picture image;
    if (!image.CreateFromImage(picture)) {
        log.Post(kImageTitle, image.LastError(), {}, kSeverityError);
        return false;
    }
    // AttachPicture has ruled out unknown types before it calls; the check here keeps the rule for
    // a direct caller.
    const ImageType type = ImageTypeFromExtension(fileName);
    if (type == ImageType::Unknown)
        return false;
    image.SetJpegQuality(jpegQuality);
    if (!image.Encode(type, *encoded)) {
        log.Post(kImageTitle, image.LastError(), {}, kSeverityError);
        return false;
    }
    return true;
}

void ComposeEmail(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                  MimeMessage* message)
{
    const SettingsReader settings(tree);
    message->StartMessage(settings.Text(SettingId::EmailTo), settings.Text(SettingId::EmailFrom),
                          settings.Text(SettingId::EmailSubject));
    std::string body;
    // Read from the tree itself, with this text's own limit. The size passed is 4095 + 1 = 4096,
    // one more than the text may hold.
    tree.GetString(kSettingsGroup, SettingsReader::Key(SettingId::EmailBody), body,
                   kMaxBodyBytes + 1);
    if (!body.empty())
        message->AddText(body);
    AttachPicture(settings, picture, log, message);
}

void ComposeUnsentEmail(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                        MimeMessage* message)
{
    const SettingsReader settings(tree);
    message->StartMessage({}, settings.Text(SettingId::EmailFrom), {});
    AttachPicture(settings, picture, log, message);
    message->SetHeader("X-Unsent", "1");
}

}  // namespace stillwave
