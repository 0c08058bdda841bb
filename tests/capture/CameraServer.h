#pragma once

#include "net/LocalServer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stillwave::test {

// A camera of camera_server.py on 127.0.0.1 ("rtsp", "mjpeg", "snapshot", "silent"), ended
// with the test.
class CameraServer {
public:
    CameraServer(const std::string& kind, const std::vector<std::string>& args = {});

    bool Started() const { return server_->Started(); }
    const std::string& Error() const { return server_->Error(); }
    std::uint16_t Port() const { return server_->Port(); }
    void Stop() { server_->Stop(); }
    // The address of its picture: rtsp://127.0.0.1:P/cam, http://127.0.0.1:P/cam.mjpg, ...
    std::string Url(const std::string& path = {}) const;

private:
    std::string kind_;
    std::unique_ptr<LocalServer> server_;
};

}  // namespace stillwave::test
