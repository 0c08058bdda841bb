/*
 * Tests the settings that go into FTP commands and logs each problem once while it lasts. The
 * public methods pass each setting through Usable, which ends in Refuse or Accept. These two share
 * reported_, where an entry means the problem was already logged, and Accept erases it so that a
 * later relapse is logged again.
 */
#include "publish/FtpSettingCheck.h"

#include "log/EventLog.h"
#include "log/LogRecord.h"
#include "net/FtpClient.h"
#include "net/FtpProtocol.h"
#include "net/RemotePath.h"

namespace stillwave {
namespace {

constexpr std::size_t kMaxBytes = FtpClient::kMaxTextBytes;
constexpr std::size_t kMaxPathBytes = FtpClient::kMaxRemotePathBytes;

std::string Quoted(SettingId id)
{
    return std::string("\"") + SettingsReader::Key(id) + "\"";
}

}  // namespace

bool FtpSettingCheck::CredentialsUsable(const SettingsReader& settings)
{
    if (!settings.Has(SettingId::UserName))
        return true;
    // Both are evaluated before they are combined, so a bad user name does not keep a bad password
    // out of the log.
    const bool user = Usable(settings, SettingId::UserName);
    const bool password = Usable(settings, SettingId::Password);
    return user && password;
}

std::optional<std::string> FtpSettingCheck::RemotePath(const SettingsReader& settings,
                                                        SettingId name)
{
    // Checked ahead of the condition below, whose short circuit would otherwise skip the folder
    // when the name is refused.
    const bool folderUsable = Usable(settings, SettingId::RootDirectory);
    if (!Usable(settings, name) || !folderUsable)
        return std::nullopt;
    std::string path =
        JoinRemotePath(settings.Text(SettingId::RootDirectory), settings.Text(name));
    // A key separate from the setting's own, as Usable has just accepted that one and erased its
    // entry.
    const std::string what = "path of " + Quoted(name);
    // Two values that each pass Usable can still be too long once joined.
    if (path.size() > kMaxPathBytes) {
        const std::string limit = "longer than " + std::to_string(kMaxPathBytes) + " bytes";
        if (settings.Text(SettingId::RootDirectory).empty())
            Refuse(what, "The setting " + Quoted(name) + " cannot be used: it is " + limit);
        else
            Refuse(what, "The settings " + Quoted(SettingId::RootDirectory) + " and " +
                             Quoted(name) + " cannot be used together: the path they name is " +
                             limit);
        return std::nullopt;
    }
    Accept(what);
    return path;
}

bool FtpSettingCheck::Usable(const SettingsReader& settings, SettingId id)
{
    const std::string what = Quoted(id);
    const std::string problem = FtpArgumentProblem(settings.Text(id), kMaxBytes);
    if (!problem.empty())
        return Refuse(what, "The setting " + what + " cannot be used: " + problem);
    Accept(what);
    return true;
}

bool FtpSettingCheck::Refuse(const std::string& what, std::string problem)
{
    auto [entry, added] = reported_.try_emplace(what, problem);
    // A repeated problem stays silent; a different one for the same key replaces the stored text
    // and is logged.
    if (added || entry->second != problem) {
        entry->second = problem;
        log_.Post("FTP", problem, {}, kSeverityError);
    }
    return false;
}

}  // namespace stillwave
