#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stillwave {

class ConfigTree;
class OverlaySet;

// Overlay files: configuration text with one group per element. Reading appends elements to the
// set (it does not clear it); writing fills an empty tree.
namespace overlay_file {

// The most elements a file may hold to be loaded; a file with more is refused whole. Every
// element is drawn on every frame and searched on every click: 2 000 text elements already take
// 40-60 ms to draw on a 640 x 480 frame, the whole of a frame's time at 15-25 frames a second,
// so a larger set would only stall the live picture, the editor and the periodic save.
inline constexpr std::size_t kMaxElements = 2000;

// What the event log says of a file refused for holding more than kMaxElements elements.
inline constexpr char kTooManyElementsMessage[] =
    "Overlay file not loaded: it holds more than 2000 elements";
static_assert(kMaxElements == 2000, "kTooManyElementsMessage names the bound");

enum class LoadResult {
    Loaded,
    Unreadable,       // missing, not a regular file, or damaged (cut short, overwritten)
    NotAnOverlay,     // readable, but none of its groups is an element (a profile, say)
    TooManyElements,  // more than kMaxElements elements
};

// Every group whose "Type", "F1" and block "Rect" can be read and whose box is more than 10
// pixels wide and high becomes an element, in file order, whatever the group is called. False,
// with nothing added, when the tree holds more than kMaxElements elements.
bool ReadTree(const ConfigTree& tree, OverlaySet& set);
// Groups "Element 1", "Element 2", ... for the elements that still show on their frame.
void WriteTree(const OverlaySet& set, ConfigTree& tree);
// A digest (16 bytes) of what WriteTree would write, less the text that time and date elements
// show: drawing rewrites it every frame, which is no change of the user's. Two sets with equal
// digests give the same file but for those texts. One pass over the elements; no tree is built.
std::string ContentDigest(const OverlaySet& set);

// The set as overlay text that leaves nothing out: every element (off the frame, too small to be
// saved) with its serial, so that reading it back gives the set it was taken from. A file saved
// from a set read back this way is the file the original set saves, byte for byte.
std::string SnapshotText(const OverlaySet& set);
// Appends the snapshot's elements, each with the serial it had.
void ReadSnapshot(std::string_view text, OverlaySet& set);

// Anything but Loaded adds nothing (Unreadable, TooManyElements).
LoadResult Load(const std::string& path, OverlaySet& set);
// As Load, and also NotAnOverlay for a readable file that holds groups none of which is an
// element. A file with no groups at all is an overlay with no elements.
LoadResult LoadOverlayOnly(const std::string& path, OverlaySet& set);
// False when it cannot be written; `reason` (when given) then holds the system's text.
bool Save(const std::string& path, const OverlaySet& set, std::string* reason = nullptr);
// The set's file text, and its writing, for a caller that writes one text to several files.
std::string Text(const OverlaySet& set);
bool SaveText(const std::string& path, const std::string& text, std::string* reason = nullptr);

}  // namespace overlay_file
}  // namespace stillwave
