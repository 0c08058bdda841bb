/*
 * Turns the stored live view settings into the options a LiveServer is built with; whatever is not
 * set here, such as the timeouts and the resend interval, keeps its default from
 * LiveServer::Options.
 */
#include "serve/LiveSettings.h"

#include "config/Settings.h"
#include "imaging/ImageFiles.h"
#include "platform/Paths.h"

namespace stillwave {

namespace {

std::string InProgramFolder(const std::string& path, const std::string& programFolder)
{
    // An empty path must stay empty, as it means that no certificate or key is set; joined, it
    // would no longer be empty and would pass for a file.
    if (path.empty() || path.front() == '/')
        return path;
    return JoinPath(programFolder, path);
}

}  // namespace

bool LiveServerWanted(const SettingsReader& settings)
{
    return settings.Switch(SettingId::LiveServer);
}

LiveServer::Options LiveServerOptions(const SettingsReader& settings,
                                      const std::string& programFolder)
{
    LiveServer::Options options;
    options.address = settings.Text(SettingId::LiveAddress);
    if (options.address.empty())
        options.address = "127.0.0.1";
    options.port = static_cast<std::uint16_t>(settings.Number(SettingId::LivePort));
    options.maxFps = settings.Number(SettingId::LiveMaxFps);
    options.maxViewers = settings.Number(SettingId::LiveMaxViewers);
    options.jpegQuality = JpegQualityOf(settings);
    options.certificateFile =
        InProgramFolder(settings.Text(SettingId::LiveCertificate), programFolder);
    options.keyFile = InProgramFolder(settings.Text(SettingId::LiveKey), programFolder);
    return options;
}

}  // namespace stillwave
