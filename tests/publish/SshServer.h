#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace stillwave::test {

// OpenSSH's sshd on 127.0.0.1 and a free port, with a configuration, host key and
// authorized_keys of its own in a temporary folder, serving SFTP; it ends with the test
// process however that ends (bounded_server.py). Logins are by key: the client key
// (passphrase kClientPassphrase) is made beside the host key. With Logins::KeyOrPassword the
// server also takes kPassword for UserName(), through sshd's own password check with the
// password's hash lent to it by ShadowShim.cpp (where the build made that shim).
class SshServer {
public:
    static constexpr const char* kSshd = "/usr/sbin/sshd";
    static constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
    static constexpr const char* kClientPassphrase = "key passphrase";
    static constexpr const char* kPassword = "login password";

    enum class Logins { Key, KeyOrPassword };

    explicit SshServer(Logins logins = Logins::Key);
    ~SshServer();

    static bool Available();
    bool Started() const { return port_ != 0; }
    const std::string& Error() const { return error_; }
    std::uint16_t Port() const { return port_; }

    // A folder the test may upload into, and the URL of it.
    std::string RemoteFolder() const { return folder_.File("remote"); }
    std::string Url() const;
    std::string ClientKey() const { return folder_.File("client_key"); }
    std::string HostKeyPublic() const { return folder_.File("host_key.pub"); }
    // "SHA256:..." of a public key file, as ssh-keygen prints it.
    static std::string Fingerprint(const std::string& publicKeyFile);
    // Makes a further key pair in the server's folder; the path of its private key.
    std::string MakeKey(const std::string& name, const std::string& passphrase) const;
    // The user whose account the server logs in.
    static std::string UserName();

private:
    bool Start();

    const Logins logins_;
    TempDir folder_;
    std::unique_ptr<ChildProcess> sshd_;
    std::uint16_t port_ = 0;
    std::string error_;
};

}  // namespace stillwave::test
