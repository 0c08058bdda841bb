#include "delivery/TlsSettings.h"

#include "config/Settings.h"
#include "net/FtpClient.h"
#include "net/SmtpClient.h"

namespace stillwave {
namespace {

// The catalogue bounds both numbers to their enums' ranges.
EmailSecurity EmailSecurityOf(const SettingsReader& settings)
{
    return static_cast<EmailSecurity>(settings.Number(SettingId::EmailSecurity));
}

}  // namespace

void ApplyFtpSecurity(const SettingsReader& settings, FtpClient& client)
{
    client.SetSecurity(static_cast<FtpSecurity>(settings.Number(SettingId::FtpSecurity)),
                       settings.Text(SettingId::TlsTrustedCertificates));
}

void ApplyEmailSecurity(const SettingsReader& settings, SmtpClient& client)
{
    client.SetSecurity(EmailSecurityOf(settings), settings.Text(SettingId::TlsTrustedCertificates));
}

std::optional<ServerAddress> EmailServerAddress(const SettingsReader& settings)
{
    const std::uint16_t port = EmailSecurityOf(settings) == EmailSecurity::Implicit
                                   ? SmtpClient::kImplicitTlsPort
                                   : SmtpClient::kDefaultPort;
    return ParseServerAddress(settings.Text(SettingId::EmailServer), port);
}

}  // namespace stillwave
