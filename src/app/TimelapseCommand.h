#pragma once

#include "app/SettingsCommands.h"

#include <cstdio>
#include <string>

namespace stillwave {

class ConfigTree;

// `stillwave --timelapse FROM TO OUT`: the video of the archive's pictures taken from FROM up
// to TO ("YYYY-MM-DD" or "YYYY-MM-DDTHH:MM", local time; a date alone as TO takes in that whole
// day), with the frame rate and size of the settings in `tree`. Progress goes to `progress`
// line by line as it happens; SIGINT and SIGTERM cancel the run, leaving no video behind.
class TimelapseCommand {
public:
    TimelapseCommand(const ConfigTree& tree, std::string programFolder, CommandOutput& output,
                     std::FILE* progress);

    int Run(const std::string& from, const std::string& to, const std::string& out);

private:
    int Refuse(const std::string& problem);

    const ConfigTree& tree_;
    const std::string programFolder_;
    CommandOutput& output_;
    std::FILE* progress_;
};

}  // namespace stillwave
