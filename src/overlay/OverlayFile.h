#pragma once

#include <string>
#include <string_view>

namespace stillwave {

class ConfigTree;
class OverlaySet;

// Overlay files: configuration text with one group per element. Reading appends elements to the
// set (it does not clear it); writing fills an empty tree.
namespace overlay_file {

// Every group whose "Type", "F1" and block "Rect" can be read and whose box is more than 10
// pixels wide and high becomes an element, in file order, whatever the group is called.
void ReadTree(const ConfigTree& tree, OverlaySet& set);
// Groups "Element 1", "Element 2", ... for the elements that still show on their frame.
void WriteTree(const OverlaySet& set, ConfigTree& tree);

// The set as overlay text that leaves nothing out: every element (off the frame, too small to be
// saved) with its serial, so that reading it back gives the set it was taken from. A file saved
// from a set read back this way is the file the original set saves, byte for byte.
std::string SnapshotText(const OverlaySet& set);
// Appends the snapshot's elements, each with the serial it had.
void ReadSnapshot(std::string_view text, OverlaySet& set);

// False when the file cannot be read or is damaged (cut short, overwritten): nothing of it is
// then added.
bool Load(const std::string& path, OverlaySet& set);
// As Load, and also false for a readable file that holds groups none of which is an element (a
// profile, say). A file with no groups at all is an overlay with no elements.
bool LoadOverlayOnly(const std::string& path, OverlaySet& set);
// False when it cannot be written; `reason` (when given) then holds the system's text.
bool Save(const std::string& path, const OverlaySet& set, std::string* reason = nullptr);

}  // namespace overlay_file
}  // namespace stillwave
