#pragma once

#include <string>

namespace stillwave {

// Deletes everything inside `folder` and keeps the folder itself. A symbolic link inside is
// removed as a link: nothing it points to is ever opened, emptied or deleted, so a link that
// leads out of the folder cannot make this delete files elsewhere. Every folder on the way is
// opened relative to its parent's descriptor without following links, so a link swapped in while
// this runs is not followed either.
//
// False when `folder` is not a folder (a link to one counts as not a folder) or something inside
// could not be deleted; `reason` (when given) then holds the system's text for the first error.
// Whatever could be deleted is gone either way.
bool EmptyFolder(const std::string& folder, std::string* reason = nullptr);

}  // namespace stillwave
