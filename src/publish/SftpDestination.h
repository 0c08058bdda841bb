#pragma once

#include <optional>

#include "publish/CurlTransfer.h"
#include "publish/Destination.h"
#include "publish/KnownHosts.h"

namespace stillwave {

// A folder on an SSH server, reached over SFTP with a password or a private key file (its
// passphrase, if any, in "Password"). A picture is written under a temporary name beside its
// final one, folders made as deep as it needs, and renamed to the final name once the server
// has it all. The server's host key must be in the known-hosts file: an unknown key is refused
// with its fingerprint (FetchHostKey and TrustHostKey let the user accept it), a changed key
// with both fingerprints.
class SftpDestination : public Destination {
public:
    SftpDestination(DestinationSettings settings, const CurlOptions& options);

    JobResult Open() override;
    JobResult Put(std::string_view remoteName, std::string_view bytes) override;
    void Close() override;
    void Abandon() override;
    std::string Describe() const override;

    // Connects only as far as the server's host key, without logging in, so the user can
    // compare its fingerprint with the server's before trusting it. None, with `reason`, when
    // the server cannot be reached.
    std::optional<HostKey> FetchHostKey(std::string* reason);
    // Stores `key` as the server's one trusted key in the known-hosts file.
    bool TrustHostKey(const HostKey& key, std::string* reason);
    // How `key` stands against the known-hosts file for this server.
    KnownHosts::Check CheckHostKey(const HostKey& key) const;
    // The key the last request was refused for, the server's key being unknown or changed;
    // none when it failed before a key was shown, or for another reason. Lets a failed upload
    // offer the key without connecting again.
    std::optional<HostKey> RefusedHostKey() const;
    // The server as the known-hosts file names it ("[host]:port"); empty for an address that
    // is not SFTP.
    const std::string& HostField() const { return hostField_; }

private:
    enum class HostKeyUse { Check, Fetch };

    static int OnHostKey(void* self, int type, const char* key, size_t length);
    // Sets what every request of this destination needs: login and the host key check.
    CURL* Begin(const std::string& url, HostKeyUse use);
    JobResult Result(const CurlReply& reply) const;
    void RemoveQuietly(const std::string& path);
    bool ParseUrl();

    const DestinationSettings settings_;
    const KnownHosts knownHosts_;
    CurlTransfer transfer_;
    std::string baseUrl_;    // the folder's URL, with its '/' at the end
    std::string hostField_;  // the server as the known-hosts file names it
    HostKeyUse hostKeyUse_ = HostKeyUse::Check;
    std::optional<HostKey> offeredKey_;  // the one the last connection showed
    KnownHosts::Check keyCheck_;
};

}  // namespace stillwave
