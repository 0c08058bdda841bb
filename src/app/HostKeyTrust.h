#pragma once

#include <optional>
#include <string>

#include "app/SettingsCommands.h"
#include "publish/CurlTransfer.h"
#include "publish/Destination.h"

namespace stillwave {

// Trusting an SFTP destination's host key from the command line: the key the server shows is
// fetched (without logging in), its fingerprint printed, and it is stored in the known-hosts
// file only once the user has said yes. A key already trusted is left as it is; one that differs
// from the trusted key is never stored over it here, since that is what an attacker in between
// would show: the user removes the old line by hand once the server's owner confirms the change.
class HostKeyTrust {
public:
    using Asker = SettingsCommands::Asker;

    HostKeyTrust(const DestinationSettings& settings, const CurlOptions& options,
                 CommandOutput& output);

    // kExitDone when the key is trusted (now or before), kExitRefused for a destination that is
    // not SFTP, a changed key or an answer other than yes, kExitFailed when the server cannot be
    // reached or the file cannot be written.
    int Run(const Asker& ask);

    // "y" or "yes", in any letter case, with spaces around.
    static bool IsYes(const std::string& answer);

private:
    int Refuse(const std::string& problem);
    int Fail(const std::string& problem);

    const DestinationSettings& settings_;
    const CurlOptions& options_;
    CommandOutput& output_;
};

}  // namespace stillwave
