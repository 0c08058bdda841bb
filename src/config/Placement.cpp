/*
 * Turns a window's rectangle and its two flags into three entries of a ConfigTree group and back.
 * Storing packs the rectangle into 16 bytes and writes it after the flags; loading starts with the
 * rectangle, checks it against the given screen, and reads the flags only once it is accepted. The
 * functions share no state of their own, and the tree's lock covers each single read or write, not
 * the three together.
 */
#include "config/Placement.h"

namespace stillwave {
namespace {

std::string KeyFor(std::string_view windowName, std::string_view suffix)
{
    std::string key;
    key.reserve(windowName.size() + suffix.size());
    key.append(windowName).append(suffix);
    return key;
}

void PutInt32(char* out, std::int32_t value)
{
    // Shifting the unsigned form gives the same bytes on any machine: 300 is stored as 2C 01 00 00
    // and -1 as four FF bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
}

std::int32_t GetInt32(const char* in)
{
    std::uint32_t bits = 0;
    // The step through unsigned char matters where char is signed: a byte 80 would otherwise widen
    // to FFFFFF80 and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

// A missing entry counts as off, any value but 0 as on.
bool ReadFlag(const ConfigTree& tree, std::string_view group, const std::string& key)
{
    std::uint32_t value = 0;
    return tree.GetNumber(group, key, value) && value != 0;
}

}  // namespace

std::string WindowPositionKey(std::string_view windowName)
{
    return KeyFor(windowName, " (Window Position)");
}

std::string MinimizedKey(std::string_view windowName)
{
    return KeyFor(windowName, " (Minimized)");
}

std::string MaximizedKey(std::string_view windowName)
{
    return KeyFor(windowName, " (Maximized)");
}

std::array<char, kWindowRectBytes> EncodeWindowRect(const WindowRect& rect)
{
    std::array<char, kWindowRectBytes> bytes{};
    PutInt32(bytes.data(), rect.left);
    PutInt32(bytes.data() + 4, rect.top);
    PutInt32(bytes.data() + 8, rect.right);
    PutInt32(bytes.data() + 12, rect.bottom);
    return bytes;
}

std::optional<WindowRect> DecodeWindowRect(std::string_view block)
{
    if (block.size() != kWindowRectBytes)
        return std::nullopt;
    return WindowRect{GetInt32(block.data()), GetInt32(block.data() + 4),
                      GetInt32(block.data() + 8), GetInt32(block.data() + 12)};
}

// Edges may equal the screen size. With left 100, right 150 passes and 149 is refused; a right
// edge left of the left one gives a negative width and fails too.
bool IsRestorableRect(const WindowRect& rect, int screenWidth, int screenHeight)
{
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0)
        return false;
    if (rect.left > screenWidth || rect.right > screenWidth || rect.top > screenHeight ||
        rect.bottom > screenHeight)
        return false;
    // All four are now non-negative, so the differences cannot overflow.
    return rect.right - rect.left >= kMinPlacementSize &&
           rect.bottom - rect.top >= kMinPlacementSize;
}

bool StorePlacement(ConfigTree& tree, std::string_view group, std::string_view windowName,
                    const WindowRect& rect, bool minimized, bool maximized)
{
    if (group.empty() || windowName.empty())
        return false;
    const auto bytes = EncodeWindowRect(rect);
    // The first failed write stops the rest, and what was written before it stays.
    const bool flags = tree.SetNumber(group, MaximizedKey(windowName), maximized ? 1 : 0) &&
                       tree.SetNumber(group, MinimizedKey(windowName), minimized ? 1 : 0);
    return flags && tree.SetBinary(group, WindowPositionKey(windowName), bytes.data(),
                                   static_cast<std::uint32_t>(bytes.size()));
}

std::optional<StoredPlacement> LoadPlacement(const ConfigTree& tree, std::string_view group,
                                             std::string_view windowName, int screenWidth,
                                             int screenHeight)
{
    if (group.empty() || windowName.empty())
        return std::nullopt;
    std::string block;
    // Also fails when the key holds a Number or a String, since GetBinary accepts only Binary and
    // Untyped blocks.
    if (!tree.GetBinary(group, WindowPositionKey(windowName), block))
        return std::nullopt;
    const std::optional<WindowRect> rect = DecodeWindowRect(block);
    if (!rect || !IsRestorableRect(*rect, screenWidth, screenHeight))
        return std::nullopt;
    StoredPlacement placement;
    placement.rect = *rect;
    placement.maximized = ReadFlag(tree, group, MaximizedKey(windowName));
    placement.minimized = ReadFlag(tree, group, MinimizedKey(windowName));
    return placement;
}

}  // namespace stillwave
