#include "publish/NginxDavServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "net/SocketProbe.h"
#include "publish/DestinationTestSupport.h"
#include "support/Waiting.h"

namespace stillwave::test {
namespace {

constexpr int kStartAttempts = 3;
constexpr int kStartTimeoutMs = 10000;

}  // namespace

bool MakeTestCertificates(const std::string& folder, const std::string& kind)
{
    const std::string script = "import sys; sys.path.insert(0, '" +
                               std::string(STILLWAVE_NET_SCRIPTS) +
                               "'); import test_certificates; test_certificates.write('" + folder +
                               "', '127.0.0.1', '" + kind + "')";
    const RunResult run = RunProgram("/usr/bin/python3", {"-c", script}, 30000);
    return run.finished && run.exitCode == 0;
}

bool NginxDavServer::Available()
{
    return ::access(kNginx, X_OK) == 0;
}

std::string NginxDavServer::Url() const
{
    return "https://127.0.0.1:" + std::to_string(port_) + "/";
}

NginxDavServer::NginxDavServer()
{
    if (!Available()) {
        error_ = "nginx is not installed";
        return;
    }
    if (!MakeTestCertificates(folder_.Path())) {
        error_ = "no test certificate (python3-cryptography)";
        return;
    }
    ::mkdir(Root().c_str(), 0755);
    ::mkdir(folder_.File("body").c_str(), 0700);
    // nginx reads "{PLAIN}" passwords as they are.
    WriteFile(folder_.File("htpasswd"), std::string(kUser) + ":{PLAIN}" + kPassword + "\n");
    for (int attempt = 0; attempt < kStartAttempts && !Started(); ++attempt)
        Start();
}

NginxDavServer::~NginxDavServer() = default;

bool NginxDavServer::Start()
{
    const std::uint16_t port = UnusedPort();
    const std::string config = folder_.File("nginx.conf");
    const std::string temp = folder_.File("body");
    std::ofstream(config)
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << folder_.File("nginx.pid") << ";\n"
        << "error_log stderr warn;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n"
        << "  access_log off;\n"
        << "  client_body_temp_path " << temp << ";\n"
        << "  proxy_temp_path " << temp << "; fastcgi_temp_path " << temp << ";\n"
        << "  uwsgi_temp_path " << temp << "; scgi_temp_path " << temp << ";\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << port << " ssl;\n"
        << "    ssl_certificate " << folder_.File("server.pem") << ";\n"
        << "    ssl_certificate_key " << folder_.File("server.pem") << ";\n"
        << "    root " << Root() << ";\n"
        << "    client_max_body_size 64m;\n"
        << "    location / {\n"
        << "      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
        << "      dav_access user:rw group:r all:r;\n"
        << "      auth_basic \"webcam\";\n"
        << "      auth_basic_user_file " << folder_.File("htpasswd") << ";\n"
        << "    }\n"
        << "  }\n"
        << "}\n";
    nginx_ = std::make_unique<ChildProcess>(
        "/usr/bin/python3", std::vector<std::string>{PublishScript("bounded_server.py"), "--",
                                                     kNginx, "-p", folder_.Path(), "-c", config});
    if (!nginx_->Started()) {
        error_ = nginx_->Error();
        return false;
    }
    const bool listening = WaitUntil(
        [port] {
            const int fd = ConnectPlain(port);
            if (fd >= 0)
                ::close(fd);
            return fd >= 0;
        },
        kStartTimeoutMs, 10);
    if (!listening) {
        error_ = "nginx did not start: " + nginx_->ErrorOutput();
        nginx_.reset();
        return false;
    }
    port_ = port;
    return true;
}

}  // namespace stillwave::test
