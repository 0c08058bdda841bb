/*
 * Runs a private sshd for the SFTP tests. The constructor fills a temporary folder with keys and
 * authorized_keys, then calls Start until one attempt succeeds or the attempts run out. Start
 * writes a configuration for a fresh port, launches sshd and watches its error output for the line
 * that says it listens. port_ stays 0 until then, which is what Started() tests; a failed step
 * leaves its reason in error_.
 */
#include "publish/SshServer.h"

#include <crypt.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "net/SocketProbe.h"
#include "publish/DestinationTestSupport.h"
#include "support/Waiting.h"

namespace stillwave::test {
namespace {

// UnusedPort can only tell that a port is free at that moment; another process may take it before
// sshd binds it, so each attempt asks for a new one.
constexpr int kStartAttempts = 3;
constexpr int kStartTimeoutMs = 10000;

#ifdef STILLWAVE_SHADOW_SHIM
// What the shadow file would hold for kPassword: a SHA-512 crypt hash.
std::string PasswordHash()
{
    // crypt_r works in memory the caller owns, which has to be zeroed before the first call.
    crypt_data data{};
    const char* hash = ::crypt_r(SshServer::kPassword, "$6$stillwavetest$", &data);
    // A failed crypt_r gives null or a text starting with '*', depending on the library; both
    // become an empty hash.
    return hash && hash[0] != '*' ? hash : "";
}
#endif

}  // namespace

bool SshServer::Available()
{
    return ::access(kSshd, X_OK) == 0 && ::access(kKeygen, X_OK) == 0;
}

std::string SshServer::UserName()
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? user->pw_name : "root";
}

std::string SshServer::MakeKey(const std::string& name, const std::string& passphrase) const
{
    const std::string path = folder_.File(name);
    RunProgram(kKeygen, {"-q", "-t", "ed25519", "-N", passphrase, "-C", name, "-f", path}, 10000);
    return path;
}

std::string SshServer::Fingerprint(const std::string& publicKeyFile)
{
    // "256 SHA256:abc... comment (ED25519)"
    const RunResult run = RunProgram(kKeygen, {"-l", "-E", "sha256", "-f", publicKeyFile}, 10000);
    const std::size_t start = run.output.find("SHA256:");
    if (start == std::string::npos)
        return {};
    // In "256 SHA256:abc cam (ED25519)" the start is 4 and the next space is at 14, so the ten
    // characters "SHA256:abc" are returned.
    return run.output.substr(start, run.output.find(' ', start) - start);
}

std::string SshServer::Url() const
{
    return "sftp://127.0.0.1:" + std::to_string(port_) + RemoteFolder();
}

SshServer::SshServer(Logins logins) : logins_(logins)
{
    if (!Available()) {
        error_ = "sshd is not installed";
        return;
    }
    ::mkdir(RemoteFolder().c_str(), 0755);
    MakeKey("host_key", "");
    MakeKey("client_key", kClientPassphrase);
    WriteFile(folder_.File("authorized_keys"), ReadFile(folder_.File("client_key.pub")));
    ::chmod(folder_.File("authorized_keys").c_str(), 0600);
    // sshd started by root insists on its privilege separation folder, which only the
    // service's own start makes.
    if (::geteuid() == 0)
        ::mkdir("/run/sshd", 0755);
    for (int attempt = 0; attempt < kStartAttempts && !Started(); ++attempt)
        Start();
}

// Members go in reverse order of declaration, so sshd_ is destroyed before the folder_ its process
// reads from.
SshServer::~SshServer() = default;

bool SshServer::Start()
{
    const std::uint16_t port = UnusedPort();
    const bool passwords = logins_ == Logins::KeyOrPassword;
    ChildProcess::Options options;
    if (passwords) {
#ifdef STILLWAVE_SHADOW_SHIM
        options.environment = {{"LD_PRELOAD", STILLWAVE_SHADOW_SHIM},
                               {"STILLWAVE_TEST_SHADOW_USER", UserName()},
                               {"STILLWAVE_TEST_SHADOW_HASH", PasswordHash()}};
#else
        error_ = "password logins need the shadow shim of tests/publish";
        return false;
#endif
    }
    const std::string config = folder_.File("sshd_config");
    // The unnamed stream is closed at the end of this statement, so the whole configuration is on
    // file before sshd reads it.
    std::ofstream(config) << "Port " << port << "\n"
                          << "ListenAddress 127.0.0.1\n"
                          << "HostKey " << folder_.File("host_key") << "\n"
                          << "AuthorizedKeysFile " << folder_.File("authorized_keys") << "\n"
                          << "PidFile none\n"
                          << "UsePAM no\n"
                          << "StrictModes no\n"
                          << "PermitRootLogin " << (passwords ? "yes" : "prohibit-password")
                          << "\n"
                          << "PasswordAuthentication " << (passwords ? "yes" : "no") << "\n"
                          << "KbdInteractiveAuthentication no\n"
                          << "Subsystem sftp internal-sftp\n";
    // -D keeps sshd in the foreground, under its launcher, and -e sends its log to the error
    // output that the wait below searches.
    sshd_ = std::make_unique<ChildProcess>(
        "/usr/bin/python3", std::vector<std::string>{PublishScript("bounded_server.py"), "--",
                                                     kSshd, "-D", "-e", "-f", config},
        options);
    if (!sshd_->Started()) {
        error_ = sshd_->Error();
        return false;
    }
    // A process that has ended also ends the wait, so a port clash does not cost the full ten
    // seconds. That is why the text is searched once more afterwards.
    const bool listening = WaitUntil(
        [this] { return sshd_->ErrorOutput().find("Server listening") != std::string::npos ||
                        !sshd_->Running(); },
        kStartTimeoutMs, 10);
    if (!listening || sshd_->ErrorOutput().find("Server listening") == std::string::npos) {
        error_ = "sshd did not start: " + sshd_->ErrorOutput();
        sshd_.reset();
        return false;
    }
    port_ = port;
    return true;
}

}  // namespace stillwave::test
