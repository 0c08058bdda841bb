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
// The desktop's default handler (xdg-open): for a .eml file the user's mail program, which shows
// an "X-Unsent" message as a draft.
bool OpenWithDesktop(const std::string& path);

// "E-mail Image": writes the unsent message of the e-mail settings (ComposeUnsentEmail) to
// "_Email.eml" in `folder`, replacing the file as a whole, and opens it with `open`. The picture
// source asks for a fresh frame first where there is a device. Failures go to the event log under
// "E-mail Image"; false when the file was not written or not opened.
bool EmailImage(const ConfigTree& tree, const EmailPictureSource& picture, EventLog& log,
                const std::string& folder, const FileOpener& open);

}  // namespace stillwave
