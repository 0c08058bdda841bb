#pragma once

#include <string>
#include <string_view>

namespace stillwave {

// An SSH server's host key as it shows it: the key in the protocol's own encoding.
struct HostKey {
    std::string blob;

    // The key's algorithm, read from the blob itself ("ssh-ed25519"); empty for a damaged blob.
    std::string Type() const;
    // "SHA256:" and the unpadded Base64 of the blob's SHA-256, as OpenSSH prints it.
    std::string Fingerprint() const;
};

// The SSH host keys the user has trusted, one file in the program folder, in OpenSSH's
// known_hosts layout ("[host]:port type base64", or "host type base64" for port 22) so lines
// can be copied from and to ~/.ssh/known_hosts. Hashed host names and marker lines are skipped.
// The file is read afresh for every check, so a key trusted meanwhile counts at once.
class KnownHosts {
public:
    enum class Match { Known, Unknown, Changed };
    struct Check {
        Match match = Match::Unknown;
        std::string knownFingerprint;  // for Changed: a key trusted for the host before
    };

    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    explicit KnownHosts(std::string path) : path_(std::move(path)) {}

    // How a host is named in the file: "[host]:port", or just "host" for port 22.
    static std::string HostField(std::string_view host, long port);

    // Known when `key` is trusted for `hostField`; Changed when another key is trusted for it
    // and this one is not; Unknown when the host has no key in the file (or there is no file).
    Check Find(std::string_view hostField, const HostKey& key) const;

    // Makes `key` the one trusted key of `hostField`, dropping any other of that host; the
    // file is written atomically. False, with `reason`, when it cannot be written.
    bool Trust(std::string_view hostField, const HostKey& key, std::string* reason) const;

private:
    std::string path_;
};

}  // namespace stillwave
