#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stillwave {

class ConfigTree;
class DeviceList;

// What a command printed, for standard output and standard error.
struct CommandOutput {
    std::string out;
    std::string err;
};

// Exit codes of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;   // a file could not be read or written
inline constexpr int kExitRefused = 2;  // an unknown name, a bad value, a bad command line

// The settings command line's work on the profile in a program folder. Reads see what a start
// would load (the backup when the profile is damaged). Writes hold the single-instance lock while
// they read, change and save, so no copy of the program starts in between; when a copy already
// runs, it is told to reload (SIGHUP) once the profile is saved, instead of both writing it.
// Nothing is written when any value is refused.
class SettingsCommands {
public:
    // Reads the secret for --set-password; none when there was nothing to read.
    using SecretReader = std::function<std::optional<std::string>()>;

    SettingsCommands(std::string programFolder, std::string profileKey, CommandOutput& output);

    int Get(const std::string& name);
    int ListSettings();
    // Each assignment is "NAME=VALUE".
    int Set(const std::vector<std::string>& assignments);
    // The name is checked before the secret is read.
    int SetPassword(const std::string& name, const SecretReader& readSecret);

    // Makes a new access token of the live view server under `label` (group "Live Tokens") and
    // prints it; the only time it is shown.
    int AddLiveToken(const std::string& label);

    // Asks a question and returns the answer; none when nothing could be read.
    using Asker = std::function<std::optional<std::string>(const std::string& question)>;
    // Fetches the host key of SFTP destination `destination` ("N" or "Destination N"), prints
    // its fingerprint and stores it in the known-hosts file once `ask` is answered yes.
    int TrustHostKey(const std::string& destination, const Asker& ask);

    // The capture devices, the network cameras of the profile (when there is one) included.
    int ListDevices(DeviceList& devices);
    static int ListDevices(DeviceList& devices, CommandOutput& output);

    // The timelapse video of the archive from `from` to `to` at `out` (TimelapseCommand);
    // progress goes to `progress` as it happens.
    int MakeTimelapse(const std::string& from, const std::string& to, const std::string& out,
                      std::FILE* progress);

private:
    enum class Loaded { Profile, None, Damaged };
    Loaded Load(ConfigTree& tree) const;
    // Loads for reading; false (and the complaint printed) for a profile that cannot be read.
    bool LoadToRead(ConfigTree& tree);
    // Loads, lets `change` edit, saves. A folder without a profile starts from the first-run
    // defaults, and what is written counts as set up.
    int Edit(const std::function<bool(ConfigTree&)>& change);
    int Save(const ConfigTree& tree, long long runningCopy);
    int Refuse(const std::string& problem);

    std::string folder_;
    std::string key_;
    CommandOutput& output_;
};

}  // namespace stillwave
