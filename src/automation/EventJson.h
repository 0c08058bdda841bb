#pragma once

#include <ctime>
#include <string>

namespace stillwave {

// How one upload went, as the event topic and the upload webhook tell it.
struct UploadEvent {
    std::string destination;  // e.g. "ftp://ftp.example.org"
    std::string name;         // the remote file name
    bool ok = true;
    std::string reason;       // why it failed; empty when ok
    std::time_t at = 0;
};

// {"event":"upload","destination":...,"name":...,"result":"ok"|"error","reason":...,
//  "time":"2027-01-03T14:05:09Z","camera":<base topic>}
std::string UploadEventJson(const UploadEvent& event, const std::string& camera);
// {"event":"motion","time":...,"camera":...}
std::string MotionEventJson(std::time_t at, const std::string& camera);

}  // namespace stillwave
