#pragma once

#include <functional>
#include <string>

#include "delivery/EmailMessage.h"

namespace stillwave {

class ConfigTree;
class EventLog;

inline constexpr char kUnsentEmailFileName[] = "_Email.eml";

// Opens a file with the desktop's handler for its type; true when that was started.
using FileOpener = std::function<bool(const std::string& path)>;
// Opens a message file with the user's mail program through the desktop's default handler
// (xdg-open), which shows an "X-Unsent" message as a draft. False when the desktop names no
// program for mail messages, or the handler could not be started.
bool OpenWithDesktop(const std::string& path);

// "E-mail Image": writes the unsent message of the e-mail settings (ComposeUnsentEmail) to
// "_Email.eml" in `folder`, replacing the file as a whole, and opens it with `open`. The picture
// source asks for a fresh frame first where there is a device. False when the file was not
// written or nothing opened it; the event log then has an entry under "E-mail Image", and
// `failure`, when given, a text for the user that names the file.
bool EmailImage(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                const std::string& folder, const FileOpener& open,
                std::string* failure = nullptr);

}  // namespace stillwave
