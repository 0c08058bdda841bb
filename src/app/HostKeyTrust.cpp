#include "app/HostKeyTrust.h"

#include "platform/AsciiCase.h"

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

std::string Shown(const HostKey& key)
{
    return key.Type() + " " + key.Fingerprint();
}

}  // namespace

HostKeyTrust::HostKeyTrust(const DestinationSettings& settings, const CurlOptions& options)
    : settings_(settings), knownHostsPath_(options.knownHostsPath),
      destination_(settings, options)
{
}

bool HostKeyTrust::IsYes(const std::string& answer)
{
    const std::string word = Trimmed(answer);
    return EqualsIgnoringAsciiCase(word, "y") || EqualsIgnoringAsciiCase(word, "yes");
}

HostKeyOffer HostKeyTrust::About() const
{
    HostKeyOffer offer;
    const std::string group = DestinationSettings::GroupName(settings_.number);
    offer.server = destination_.HostField();
    offer.where = destination_.Describe();
    if (settings_.kind != "sftp") {
        offer.standing = HostKeyOffer::Standing::NotSftp;
        offer.problem = group + " is not an SFTP destination (its Kind is \"" + settings_.kind +
                        "\"); only SFTP servers have host keys";
    } else if (offer.server.empty()) {
        offer.standing = HostKeyOffer::Standing::NotSftp;
        offer.problem = group + " has no usable SFTP address (sftp://host:port/folder): " +
                        settings_.SafeUrl();
    }
    return offer;
}

HostKeyOffer HostKeyTrust::Examine()
{
    HostKeyOffer offer = About();
    if (offer.standing == HostKeyOffer::Standing::NotSftp)
        return offer;
    std::string reason;
    const std::optional<HostKey> key = destination_.FetchHostKey(&reason);
    if (!key) {
        offer.problem = "the server of " + DestinationSettings::GroupName(settings_.number) +
                        " could not be reached: " + reason;
        return offer;
    }
    return Assess(*key);
}

HostKeyOffer HostKeyTrust::Assess(const HostKey& key) const
{
    HostKeyOffer offer = About();
    if (offer.standing == HostKeyOffer::Standing::NotSftp)
        return offer;
    offer.key = key;
    const KnownHosts::Check check = destination_.CheckHostKey(key);
    switch (check.match) {
    case KnownHosts::Match::Known:
        offer.standing = HostKeyOffer::Standing::Known;
        break;
    case KnownHosts::Match::Unknown:
        offer.standing = HostKeyOffer::Standing::Unknown;
        break;
    case KnownHosts::Match::Changed:
        offer.standing = HostKeyOffer::Standing::Changed;
        offer.knownFingerprint = check.knownFingerprint;
        break;
    }
    return offer;
}

std::string HostKeyTrust::Describe(const HostKeyOffer& offer)
{
    switch (offer.standing) {
    case HostKeyOffer::Standing::NotSftp:
    case HostKeyOffer::Standing::Unreachable:
        return offer.problem + "\n";
    case HostKeyOffer::Standing::Known:
        return "The host key of " + offer.server + " is already trusted: " + Shown(offer.key) +
               "\n";
    case HostKeyOffer::Standing::Unknown:
        return "The host key of " + offer.server + " (" + offer.where + ") is not known:\n  " +
               Shown(offer.key) + "\n";
    case HostKeyOffer::Standing::Changed:
        return "The host key of " + offer.server + " has changed.\n  trusted: " +
               offer.knownFingerprint + "\n  offered: " + Shown(offer.key) + "\n";
    }
    return {};
}

std::string HostKeyTrust::ChangedAdvice(const HostKeyOffer& offer) const
{
    return "The changed key was refused. If the server's owner confirms the new key, remove the "
           "line of " + offer.server + " from " + knownHostsPath_ + " by hand";
}

bool HostKeyTrust::Trust(const HostKeyOffer& offer, std::string* reason)
{
    if (offer.standing == HostKeyOffer::Standing::Known)
        return true;
    if (offer.standing != HostKeyOffer::Standing::Unknown) {
        if (reason)
            *reason = "only a key not known yet can be trusted here";
        return false;
    }
    // The user may have trusted a key for this server elsewhere while the question was open.
    const KnownHosts::Check now = destination_.CheckHostKey(offer.key);
    if (now.match == KnownHosts::Match::Known)
        return true;
    if (now.match == KnownHosts::Match::Changed) {
        if (reason)
            *reason = "another key (" + now.knownFingerprint + ") was trusted for " +
                      offer.server + " meanwhile; it is kept";
        return false;
    }
    if (destination_.TrustHostKey(offer.key, reason))
        return true;
    if (reason)
        *reason = "unable to store the key in " + knownHostsPath_ + ": " + *reason;
    return false;
}

int HostKeyTrust::Run(const Asker& ask, CommandOutput& output)
{
    const HostKeyOffer offer = Examine();
    switch (offer.standing) {
    case HostKeyOffer::Standing::NotSftp:
        output.err += kPrefix + Describe(offer);
        return kExitRefused;
    case HostKeyOffer::Standing::Unreachable:
        output.err += kPrefix + Describe(offer);
        return kExitFailed;
    case HostKeyOffer::Standing::Known:
        output.out += Describe(offer);
        return kExitDone;
    case HostKeyOffer::Standing::Changed:
        output.out += Describe(offer);
        output.err += kPrefix + ChangedAdvice(offer) + " and run this again\n";
        return kExitRefused;
    case HostKeyOffer::Standing::Unknown:
        break;
    }
    output.out += Describe(offer);
    const std::optional<std::string> answer = ask("Trust this key? [y/N] ");
    if (!answer || !IsYes(*answer)) {
        output.err += kPrefix + std::string("the key was not trusted; nothing was stored\n");
        return kExitRefused;
    }
    std::string reason;
    if (!Trust(offer, &reason)) {
        output.err += kPrefix + reason + "\n";
        return kExitFailed;
    }
    output.out += "The key is stored in " + knownHostsPath_ + ".\n";
    return kExitDone;
}

}  // namespace stillwave
