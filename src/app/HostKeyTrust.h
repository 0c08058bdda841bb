#pragma once

#include <optional>
#include <string>

#include "app/SettingsCommands.h"
#include "publish/CurlTransfer.h"
#include "publish/Destination.h"
#include "publish/SftpDestination.h"

namespace stillwave {

// The host key an SFTP destination's server shows, and how it stands against the known-hosts
// file.
struct HostKeyOffer {
    enum class Standing {
        NotSftp,      // the destination has no SSH server to ask
        Unreachable,  // no key was seen
        Known,
        Unknown,      // the user may trust it
        Changed,      // another key is trusted for the server: never offered
    };

    Standing standing = Standing::Unreachable;
    std::string problem;           // NotSftp, Unreachable: why, naming the destination
    std::string server;            // as the known-hosts file names it: "[host]:port"
    std::string where;             // the destination, as the log may show it
    HostKey key;                   // Known, Unknown, Changed: the key the server showed
    std::string knownFingerprint;  // Changed: the key trusted before
};

// Trusting an SFTP destination's host key: the key the server shows is fetched (without logging
// in) and its fingerprint shown, and it is stored in the known-hosts file only once the user has
// said yes. A key already trusted is left as it is; one that differs from the trusted key is
// never stored over it here, since that is what an attacker in between would show: the user
// removes the old line by hand once the server's owner confirms the change. The command line
// and the Settings dialog's Test both go through here.
class HostKeyTrust {
public:
    using Asker = SettingsCommands::Asker;

    HostKeyTrust(const DestinationSettings& settings, const CurlOptions& options);

    // Connects to the server as far as its host key; blocks within the transfer's deadlines.
    HostKeyOffer Examine();
    // How a key the server showed stands against the known-hosts file (no connection).
    HostKeyOffer Assess(const HostKey& key) const;

    // What the user is told of an offer: the server and the fingerprint shown, for Changed the
    // trusted one beside it, for NotSftp and Unreachable the problem. Ends with a line end.
    static std::string Describe(const HostKeyOffer& offer);
    // For Changed: what the user may do once the server's owner confirms the new key.
    std::string ChangedAdvice(const HostKeyOffer& offer) const;

    // Stores the key of an Unknown offer after the user's yes. Checks the file once more, so a
    // key trusted for the server meanwhile is never replaced: true when the offered key is
    // trusted now, false with `reason` when the file holds another or cannot be written.
    bool Trust(const HostKeyOffer& offer, std::string* reason);

    // The command line's whole dialogue. kExitDone when the key is trusted (now or before),
    // kExitRefused for a destination that is not SFTP, a changed key or an answer other than
    // yes, kExitFailed when the server cannot be reached or the file cannot be written.
    int Run(const Asker& ask, CommandOutput& output);

    // "y" or "yes", in any letter case, with spaces around.
    static bool IsYes(const std::string& answer);

private:
    // The offer's server and destination, or NotSftp with the problem.
    HostKeyOffer About() const;

    const DestinationSettings settings_;
    const std::string knownHostsPath_;
    SftpDestination destination_;
};

}  // namespace stillwave
