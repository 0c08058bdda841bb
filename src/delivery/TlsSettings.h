#pragma once

#include <optional>

#include "net/ServerAddress.h"

namespace stillwave {

class FtpClient;
class SettingsReader;
class SmtpClient;

// The profile's TLS choices and trusted certificates, handed to a client before it connects.
void ApplyFtpSecurity(const SettingsReader& settings, FtpClient& client);
void ApplyEmailSecurity(const SettingsReader& settings, SmtpClient& client);

// "EmailServer" as host and port: a server that names no port is reached on 465 for implicit
// TLS and on 25 otherwise. Empty when the setting is no server address.
std::optional<ServerAddress> EmailServerAddress(const SettingsReader& settings);

}  // namespace stillwave
