/*
 * Runs the camera script for one kind of camera and builds the address of its picture; the kind is
 * the script's first argument and later picks the scheme and default path.
 */
#include "CameraServer.h"

namespace stillwave::test {

CameraServer::CameraServer(const std::string& kind, const std::vector<std::string>& args)
    : kind_(kind)
{
    std::vector<std::string> all{kind};
    all.insert(all.end(), args.begin(), args.end());
    server_ = std::make_unique<LocalServer>(std::string(STILLWAVE_CAPTURE_SCRIPTS) +
                                                "/camera_server.py",
                                            all);
}

std::string CameraServer::Url(const std::string& path) const
{
    const std::string host = "127.0.0.1:" + std::to_string(Port());
    if (kind_ == "rtsp")
        return "rtsp://" + host + (path.empty() ? "/cam" : path);
    if (kind_ == "mjpeg")
        return "http://" + host + (path.empty() ? "/cam.mjpg" : path);
    // Any other kind, "silent" included, gets the snapshot address.
    return "http://" + host + (path.empty() ? "/snapshot.jpg" : path);
}

}  // namespace stillwave::test
