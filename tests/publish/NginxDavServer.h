#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace stillwave::test {

// Writes a server certificate for 127.0.0.1 (server.pem: certificate and key) and what a client
// must trust for it (trusted.pem) into `folder`, with tests/net/test_certificates.py. False
// when python3 or its cryptography module is missing.
bool MakeTestCertificates(const std::string& folder, const std::string& kind = "self-signed");

// nginx on 127.0.0.1 and a free port over TLS, serving a folder with its DAV methods (PUT
// DELETE MKCOL COPY MOVE) behind basic authentication for kUser / kPassword. One process, no
// master, so it runs as whoever runs the test and writes files that test can read; it ends
// with the test process however that ends (bounded_server.py).
class NginxDavServer {
public:
    static constexpr const char* kNginx = "/usr/sbin/nginx";
    static constexpr const char* kUser = "webcam";
    static constexpr const char* kPassword = "dav secret";

    NginxDavServer();
    ~NginxDavServer();

    static bool Available();
    bool Started() const { return port_ != 0; }
    const std::string& Error() const { return error_; }

    std::string Root() const { return folder_.File("dav"); }
    std::string Url() const;  // the root folder, "https://127.0.0.1:PORT/"
    std::string TrustedCertificates() const { return folder_.File("trusted.pem"); }

private:
    bool Start();

    TempDir folder_;
    std::unique_ptr<ChildProcess> nginx_;
    std::uint16_t port_ = 0;
    std::string error_;
};

}  // namespace stillwave::test
