/*
 * Gathers the options the libcurl destinations share and picks the destination class by the kind
 * text of the settings.
 */
#include "publish/DestinationFactory.h"

#include "config/Settings.h"
#include "platform/Paths.h"
#include "publish/PostDestination.h"
#include "publish/S3Destination.h"
#include "publish/SftpDestination.h"
#include "publish/WebDavDestination.h"

namespace stillwave {

CurlOptions CurlOptionsFrom(const SettingsReader& settings, const std::string& programFolder)
{
    CurlOptions options;
    options.trustedCertificates = settings.Text(SettingId::TlsTrustedCertificates);
    options.knownHostsPath = JoinPath(programFolder, "KnownHosts");
    return options;
}

std::unique_ptr<Destination> MakeDestination(const DestinationSettings& settings,
                                             const CurlOptions& options)
{
    if (settings.kind == "sftp")
        return std::make_unique<SftpDestination>(settings, options);
    if (settings.kind == "webdav")
        return std::make_unique<WebDavDestination>(settings, options);
    if (settings.kind == "post")
        return std::make_unique<PostDestination>(settings, options);
    if (settings.kind == "s3")
        return std::make_unique<S3Destination>(settings, options);
    // The comparisons are exact, so "SFTP" in capitals ends here as well. Callers must check for
    // null: DestinationQueues::Make logs the unknown kind and starts no queue for it.
    return nullptr;
}

}  // namespace stillwave
