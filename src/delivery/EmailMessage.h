#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace stillwave {

class ConfigTree;
class EventLog;
class MimeMessage;

// The picture to attach: a whole copy of the composed picture, null when there is none. Asked
// for only when "EmailFilename" names a file.
using EmailPictureSource = std::function<QImage()>;

// Encodes the picture in the type the file name's extension gives, with `jpegQuality`. Fails
// without a word for a null picture and for a name of no known type ("snapshot.gif"): the
// message then goes without attachment. Failures of the imaging kit are posted to the event
// log under "E-mail Image".
bool EncodeEmailPicture(const QImage& picture, std::string_view fileName, std::uint8_t jpegQuality,
                        EventLog& log, std::string* encoded);

// The e-mail of the e-mail settings: "EmailTo", "EmailFrom", "EmailSubject", the text of
// "EmailBody" (its first 4095 bytes; none when empty) and the picture attached as
// "EmailFilename".
void ComposeEmail(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                  MimeMessage* message);

// The unsent message of "E-mail Image": from "EmailFrom", no recipient, no subject, no text, the
// picture attached as "EmailFilename", and "X-Unsent: 1", which makes a mail program open it as
// a draft.
void ComposeUnsentEmail(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                        MimeMessage* message);

}  // namespace stillwave
