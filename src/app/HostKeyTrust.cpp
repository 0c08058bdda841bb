#include "app/HostKeyTrust.h"

#include "platform/AsciiCase.h"
#include "publish/SftpDestination.h"

namespace stillwave {
namespace {

constexpr char kPrefix[] = "stillwave: ";

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

HostKeyTrust::HostKeyTrust(const DestinationSettings& settings, const CurlOptions& options,
                           CommandOutput& output)
    : settings_(settings), options_(options), output_(output)
{
}

bool HostKeyTrust::IsYes(const std::string& answer)
{
    const std::string word = Trimmed(answer);
    return EqualsIgnoringAsciiCase(word, "y") || EqualsIgnoringAsciiCase(word, "yes");
}

int HostKeyTrust::Refuse(const std::string& problem)
{
    output_.err += kPrefix + problem + "\n";
    return kExitRefused;
}

int HostKeyTrust::Fail(const std::string& problem)
{
    output_.err += kPrefix + problem + "\n";
    return kExitFailed;
}

int HostKeyTrust::Run(const Asker& ask)
{
    const std::string group = DestinationSettings::GroupName(settings_.number);
    if (settings_.kind != "sftp")
        return Refuse(group + " is not an SFTP destination (its Kind is \"" + settings_.kind +
                      "\"); only SFTP servers have host keys");
    SftpDestination destination(settings_, options_);
    if (destination.HostField().empty())
        return Refuse(group + " has no usable SFTP address (sftp://host:port/folder): " +
                      settings_.SafeUrl());
    std::string reason;
    const std::optional<HostKey> key = destination.FetchHostKey(&reason);
    if (!key)
        return Fail("the server of " + group + " could not be reached: " + reason);

    const std::string server = destination.HostField();
    const std::string shown = key->Type() + " " + key->Fingerprint();
    const KnownHosts::Check check = destination.CheckHostKey(*key);
    switch (check.match) {
    case KnownHosts::Match::Known:
        output_.out += "The host key of " + server + " is already trusted: " + shown + "\n";
        return kExitDone;
    case KnownHosts::Match::Changed:
        output_.out += "The host key of " + server + " has changed.\n  trusted: " +
                       check.knownFingerprint + "\n  offered: " + shown + "\n";
        return Refuse("the changed key was refused. If the server's owner confirms the new key, "
                      "remove the line of " + server + " from " + options_.knownHostsPath +
                      " by hand and run this again");
    case KnownHosts::Match::Unknown:
        break;
    }
    output_.out += "The host key of " + server + " (" + destination.Describe() +
                   ") is not known:\n  " + shown + "\n";
    const std::optional<std::string> answer = ask("Trust this key? [y/N] ");
    if (!answer || !IsYes(*answer))
        return Refuse("the key was not trusted; nothing was stored");
    if (!destination.TrustHostKey(*key, &reason))
        return Fail("unable to store the key in " + options_.knownHostsPath + ": " + reason);
    output_.out += "The key is stored in " + options_.knownHostsPath + ".\n";
    return kExitDone;
}

}  // namespace stillwave
