#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/Settings.h"

namespace stillwave {

class EventLog;

// The settings the upload worker sends in FTP commands, checked before they are used: a value
// with a line break or a NUL, or longer than a command may carry, is never sent, cut or mended.
// Each unusable setting gets one event log entry naming it and why, until it is usable again, so
// a cycle that cannot run says so once rather than every interval (or never). Values are never
// logged: one of them is the password. Worker thread only.
class FtpSettingCheck {
public:
    explicit FtpSettingCheck(EventLog& log) : log_(log) {}

    // "UserName" and "Password", as the login sends them. A missing "UserName" keeps the
    // client's credentials, which are then not looked at.
    bool CredentialsUsable(const SettingsReader& settings);
    // "RootDirectory" joined with the file name setting `name`, as the upload names the file;
    // none when it cannot be sent.
    std::optional<std::string> RemotePath(const SettingsReader& settings, SettingId name);

private:
    bool Usable(const SettingsReader& settings, SettingId id);
    // False; logs the problem unless it is the one logged last for `what`.
    bool Refuse(const std::string& what, std::string problem);
    void Accept(const std::string& what) { reported_.erase(what); }

    EventLog& log_;
    std::map<std::string, std::string> reported_;  // what was refused -> the entry logged
};

}  // namespace stillwave
