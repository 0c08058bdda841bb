#pragma once

#include <string>

#include "platform/Paths.h"

namespace stillwave {

// Where the program's files live.
//  - Program folder: every file the program writes and reads back (profile, overlay set,
//    "Log.txt", ...). STILLWAVE_HOME when set, else $XDG_DATA_HOME/orvello-stillwave
//    (~/.local/share/orvello-stillwave).
//  - Data folder: the read-only data shipped with the program. Beside the executable when it holds
//    "HTML Schemes" (a build tree), else the installed share folder found from the executable's
//    folder (<prefix>/bin -> <prefix>/share/orvello-stillwave), whether or not it exists.
class AppFolders {
public:
    static std::string ProgramFolder();
    // Creates the program folder (owner-only access) when missing; false when that fails. An
    // existing one is rid of the temporaries that killed saves left (RemoveStaleTemporaries).
    static bool EnsureProgramFolder(const std::string& folder);
    // Removes what writes of processes no longer running left behind in `folder` and in the
    // folders directly in it (AtomicFile::RemoveStaleTemporaries).
    static void RemoveStaleTemporaries(const std::string& folder);
    // Why no file can be made in `folder` ("Permission denied", "Read-only file system"), for
    // this process; empty when files can be made there.
    static std::string WriteProblem(const std::string& folder);
    static std::string DataFolder(const std::string& executableFolder);
};

}  // namespace stillwave
