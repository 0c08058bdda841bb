#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stillwave {

// The one way the program writes a file: the bytes go to a new file beside the target, are
// flushed to disk, and the new file is renamed over the target, after which the folder is
// flushed too. The target's name therefore always shows either its old or its new complete
// content, whatever happens in between (a kill, a full disk, a power cut). A symbolic link in
// place of the target is replaced by the file, never written through.
class AtomicFile {
public:
    // Shared: 0666 less the umask. OwnerOnly: 0600 from the moment the file exists.
    enum class Access { Shared, OwnerOnly };

    // The steps of one write, in order; tests make one of them fail.
    enum class Step { Create, Write, Sync, Close, Rename };
    using FaultHook = bool (*)(Step);  // false: the step fails as with EIO

    // On failure nothing at `path` has changed and `reason` (when given) holds the system's text
    // for the error, "No space left on device" say.
    static bool Write(const std::string& path, std::string_view bytes, Access access,
                      std::string* reason = nullptr);
    // The same for `name`, one plain file name inside the open folder `folderFd`: nothing on the
    // way is looked up by path again, so a folder swapped for a link meanwhile is not followed.
    static bool WriteAt(int folderFd, const std::string& name, std::string_view bytes,
                        Access access, std::string* reason = nullptr);

    // A fresh hidden name beside `path` as the temporaries of this class are named, for a writer
    // that streams a large file itself and renames it at the end; RemoveStaleTemporaries removes
    // it when its process was killed.
    static std::string TemporaryPathFor(const std::string& path);

    // Removes from `folder` the temporaries that writes of processes no longer running left
    // behind (a process killed in the middle of a write): regular files named as this class names
    // its temporaries whose process id is no running process's. Any other name, and the
    // temporaries of this process and of every running one, stay. Returns how many went.
    static std::size_t RemoveStaleTemporaries(const std::string& folder);
    // The same in the open folder `folderFd` (which stays open).
    static std::size_t RemoveStaleTemporariesAt(int folderFd);

    // For tests only: called before each step of every later write; null removes it.
    static void SetFaultHookForTesting(FaultHook hook);
};

}  // namespace stillwave
