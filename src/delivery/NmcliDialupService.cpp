#include "delivery/NmcliDialupService.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "delivery/PasswordPipe.h"
#include "platform/Subprocess.h"
#include "platform/TickCount.h"
#include "platform/TickSpan.h"

namespace stillwave {
namespace {

constexpr int kCommandTimeoutMs = 10000;  // listing, modifying, looking: nmcli answers at once
constexpr int kHangUpSlackMs = 3000;      // beyond the wait nmcli is given for a hang-up
constexpr std::size_t kMaxErrorBytes = 512;
constexpr int kExitNotFound = 10;  // nmcli: no such (active) connection
constexpr int kStopGraceMs = 1000;  // nmcli ends at once on SIGTERM

constexpr char kNotInstalled[] = "NetworkManager's command-line tool (nmcli) is not installed";

// Where a dialling profile keeps its user name, and the secret its password answers, by the
// profile's type (the names nmcli uses in `connection modify` and in a passwd-file).
struct DialKeys {
    const char* type;
    const char* userName;
    const char* password;
};

constexpr DialKeys kDialKeys[] = {
    {"gsm", "gsm.username", "gsm.password"},
    {"cdma", "cdma.username", "cdma.password"},
    {"pppoe", "pppoe.username", "pppoe.password"},
    {"vpn", "vpn.user-name", "vpn.secrets.password"},
};

const DialKeys* KeysOf(std::string_view type)
{
    for (const DialKeys& keys : kDialKeys) {
        if (type == keys.type)
            return &keys;
    }
    return nullptr;
}

using RunResult = Subprocess::Result;

bool Succeeded(const RunResult& result)
{
    return result.finished && result.exitCode == 0;
}

// nmcli in the C locale, so its words are NetworkManager's own, with nothing to read.
Subprocess::Options NmcliOptions()
{
    Subprocess::Options options;
    options.environment["LC_ALL"] = "C";
    options.stopGraceMs = kStopGraceMs;
    return options;
}

RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
              int timeoutMs)
{
    if (program.empty()) {
        RunResult result;
        result.error = kNotInstalled;
        return result;
    }
    return Subprocess::Run(program, arguments, NmcliOptions(), timeoutMs);
}

// What a failed nmcli run tells the user: the first line nmcli wrote to its standard error,
// without its "Error: " lead, as in
//   Error: Connection activation failed: (7) Secrets were required, but not provided.
//   Hint: use 'journalctl -xe NM_CONNECTION=... + NM_DEVICE=ttyUSB0' to get more details.
// else what its exit code means.
std::string ErrorText(const RunResult& result)
{
    if (!result.error.empty())
        return "nmcli could not be started";
    std::string_view rest = result.errorOutput;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.substr(0, 7) == "Error: ")
            line.remove_prefix(7);
        if (!line.empty())
            return std::string(line.substr(0, kMaxErrorBytes));
    }
    if (!result.finished || result.exitCode < 0)
        return "nmcli did not finish";
    switch (result.exitCode) {
    case 3:
        return "Timeout expired";
    case 4:
        return "Connection activation failed";
    case 8:
        return "NetworkManager is not running";
    case kExitNotFound:
        return "Connection does not exist";
    default: {
        char text[40];
        std::snprintf(text, sizeof text, "Error Code: %d", result.exitCode);
        return text;
    }
    }
}

// One line of nmcli's terse output: fields separated by ":", where a ":" or "\" inside a value
// is escaped with "\" ("Office\: VPN:5f0c...:vpn").
std::vector<std::string> TerseFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            fields.back() += line[++i];
        else if (line[i] == ':')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

std::vector<std::vector<std::string>> TerseRows(std::string_view output)
{
    std::vector<std::vector<std::string>> rows;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        const std::string_view line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (!line.empty())
            rows.push_back(TerseFields(line));
    }
    return rows;
}

}  // namespace

NmcliDialupService::NmcliDialupService() : NmcliDialupService(Options{}) {}

NmcliDialupService::NmcliDialupService(Options options) : options_(std::move(options)) {}

NmcliDialupService::~NmcliDialupService()
{
    Forget();
}

std::string NmcliDialupService::Program() const
{
    const QString program = QString::fromStdString(options_.program);
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isExecutable() ? options_.program : std::string();
    return QStandardPaths::findExecutable(program).toStdString();
}

bool NmcliDialupService::ListProfiles(std::vector<Profile>& profiles, std::string& error) const
{
    const std::string program = Program();
    if (program.empty()) {
        error = kNotInstalled;
        return false;
    }
    const RunResult result =
        Run(program, {"-t", "-f", "NAME,UUID,TYPE", "connection", "show"}, kCommandTimeoutMs);
    if (!Succeeded(result)) {
        error = ErrorText(result);
        return false;
    }
    for (std::vector<std::string>& row : TerseRows(result.output)) {
        if (row.size() == 3 && KeysOf(row[2]) != nullptr)
            profiles.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
    }
    return true;
}

bool NmcliDialupService::ListConnections(std::vector<std::string>& names, std::size_t most)
{
    names.clear();
    std::vector<Profile> profiles;
    std::string error;
    if (!ListProfiles(profiles, error))
        return false;
    for (std::size_t i = 0; i < profiles.size() && i < most; ++i)
        names.push_back(std::move(profiles[i].name));
    return true;
}

bool NmcliDialupService::Dial(const DialRequest& request, std::string& error)
{
    Forget();
    std::vector<Profile> profiles;
    if (!ListProfiles(profiles, error))
        return false;
    const auto profile = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) {
        return p.name == request.connection;
    });
    if (profile == profiles.end()) {
        error = "NetworkManager has no dial-up connection named \"" + request.connection + "\"";
        return false;
    }
    const DialKeys& keys = *KeysOf(profile->type);
    const std::string program = Program();

    if (!request.userName.empty()) {
        // Not a secret, so it may be an argument; --temporary keeps it out of the stored profile.
        const RunResult result = Run(program,
                                     {"connection", "modify", "--temporary", "uuid", profile->uuid,
                                      keys.userName, request.userName},
                                     kCommandTimeoutMs);
        if (!Succeeded(result)) {
            error = ErrorText(result);
            return false;
        }
    }

    std::vector<std::string> arguments{"--wait", std::to_string(options_.activationWaitSeconds),
                                       "connection", "up", "uuid", profile->uuid};
    if (!request.password.empty()) {
        // nmcli reads the file line by line, so the password ends at a line break.
        const std::string_view password =
            std::string_view(request.password).substr(0, request.password.find_first_of("\r\n"));
        std::string line = std::string(keys.password) + ":";
        line += password;
        password_ = std::make_unique<PasswordPipe>(std::move(line));
        if (!password_->Ready()) {
            error = "The password could not be handed to nmcli: " + password_->Error();
            Forget();
            return false;
        }
        arguments.insert(arguments.end(), {"passwd-file", password_->Path()});
    }

    // Its standard error is the failure's text; what it prints on success is not needed.
    Subprocess::Options options = NmcliOptions();
    options.stdoutPath = "/dev/null";
    activation_ = std::make_unique<Subprocess>(program, arguments, options);
    if (!activation_->Started()) {
        error = "nmcli could not be started";
        Forget();
        return false;
    }
    uuid_ = profile->uuid;
    status_.state = DialState::Activating;
    return true;
}

DialStatus NmcliDialupService::Status()
{
    if (uuid_.empty() || !status_.error.empty())
        return status_;
    FeedPassword();
    if (activation_) {
        if (!activation_->Poll())
            return status_;  // nmcli waits for the activation to end
        password_.reset();   // read or not, its reader is gone
        RunResult result;
        result.finished = true;
        result.exitCode = activation_->ExitedNormally() ? activation_->ExitCode() : -1;
        result.errorOutput = activation_->ErrorOutput();
        activation_.reset();
        if (!Succeeded(result)) {
            status_ = {DialState::Deactivated, ErrorText(result)};
            return status_;
        }
        status_.state = DialState::Activated;
        lastLookMs_ = TickCountMs();
        return status_;
    }
    const std::uint32_t now = TickCountMs();
    if (TickSpanPassed(now, lastLookMs_, options_.watchSpacingMs)) {
        lastLookMs_ = now;
        if (const std::optional<DialState> state = LookUp(uuid_))
            status_.state = *state;
    }
    return status_;
}

void NmcliDialupService::HangUp()
{
    if (uuid_.empty())
        return;
    password_.reset();
    // Ending nmcli does not end NetworkManager's activation; the `down` below does.
    activation_.reset();
    const RunResult result =
        Run(Program(),
            {"--wait", std::to_string(options_.hangUpWaitSeconds), "connection", "down", "uuid",
             uuid_},
            static_cast<int>(options_.hangUpWaitSeconds) * 1000 + kHangUpSlackMs);
    // nmcli waits for the deactivation itself; "not an active connection" is as good.
    downConfirmed_ = result.finished && (result.exitCode == 0 || result.exitCode == kExitNotFound);
}

bool NmcliDialupService::Released()
{
    if (uuid_.empty())
        return true;
    if (activation_)
        return false;
    if (!downConfirmed_) {
        // When nmcli cannot tell, there is nothing to wait for.
        const std::optional<DialState> state = LookUp(uuid_);
        if (state && *state != DialState::Deactivated)
            return false;
    }
    Forget();
    return true;
}

std::optional<DialState> NmcliDialupService::LookUp(const std::string& uuid) const
{
    const RunResult result =
        Run(Program(), {"-t", "-f", "UUID,STATE", "connection", "show", "--active"},
            kCommandTimeoutMs);
    if (!Succeeded(result))
        return std::nullopt;
    for (const std::vector<std::string>& row : TerseRows(result.output)) {
        if (row.size() == 2 && row[0] == uuid)
            return DialStateFromName(row[1]);
    }
    return DialState::Deactivated;
}

void NmcliDialupService::FeedPassword()
{
    if (!password_)
        return;
    password_->Feed();
    if (!password_->Ready())
        password_.reset();
}

void NmcliDialupService::Forget()
{
    activation_.reset();  // stops and reaps a `connection up` still running
    password_.reset();
    uuid_.clear();
    status_ = {};
    lastLookMs_ = 0;
    downConfirmed_ = false;
}

}  // namespace stillwave
