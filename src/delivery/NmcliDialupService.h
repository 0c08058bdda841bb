#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/DialupService.h"

namespace stillwave {

class PasswordPipe;
class Subprocess;

// Dials through NetworkManager with its command-line tool, nmcli, always started with an
// argument list (never through a shell) and in the C locale, so its words are NetworkManager's
// own. The profiles that dial are those of type gsm, cdma, pppoe and vpn.
//
// A dial brings the profile up by its UUID: the user name, when given, is set on the profile
// for this session only (`connection modify --temporary`); the password, when given, travels
// only through a PasswordPipe named as `passwd-file`, as "<setting>.<secret>:<password>". The
// activation runs in the background; Status reports Activating until nmcli returns, then
// Activated or nmcli's error, and afterwards looks at the active connections every few
// seconds. Without nmcli there is nothing to list and a dial fails with a text saying so.
class NmcliDialupService : public DialupService {
public:
    struct Options {
        std::string program = "nmcli";  // looked up on PATH unless it holds a "/"
        std::uint32_t activationWaitSeconds = 90;
        std::uint32_t hangUpWaitSeconds = 2;
        std::uint32_t watchSpacingMs = 2000;  // between two looks at an activated link
    };

    NmcliDialupService();
    explicit NmcliDialupService(Options options);
    ~NmcliDialupService() override;

    bool ListConnections(std::vector<std::string>& names, std::size_t most) override;
    bool Dial(const DialRequest& request, std::string& error) override;
    DialStatus Status() override;
    void HangUp() override;
    bool Released() override;

private:
    struct Profile {
        std::string name;
        std::string uuid;
        std::string type;
    };

    std::string Program() const;  // empty when nmcli is not there
    bool ListProfiles(std::vector<Profile>& profiles, std::string& error) const;
    // The active connection's state, Deactivated when it is not active; none when nmcli fails.
    std::optional<DialState> LookUp(const std::string& uuid) const;
    void FeedPassword();
    void Forget();

    const Options options_;

    // The connection of the last dial; the dialling thread's.
    std::string uuid_;                        // empty: none
    std::unique_ptr<Subprocess> activation_;  // `connection up`, until it is reaped
    std::unique_ptr<PasswordPipe> password_;  // until nmcli has read it
    DialStatus status_;
    std::uint32_t lastLookMs_ = 0;
    bool downConfirmed_ = false;  // `connection down` saw the deactivation through
};

}  // namespace stillwave
