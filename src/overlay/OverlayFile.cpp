#include "overlay/OverlayFile.h"

#include "config/ConfigTree.h"
#include "effects/EffectChain.h"
#include "overlay/OverlaySet.h"
#include "overlay/RecordBytes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace stillwave::overlay_file {

namespace {

using namespace record_bytes;

constexpr std::int64_t kMinLoadedSide = 10;  // boxes this small or smaller are dropped on load
constexpr std::int64_t kMinVisibleSide = 5;  // overlap with the frame needed to be saved

constexpr std::uint32_t kString = static_cast<std::uint32_t>(ValueKind::String);

Rect Intersect(const Rect& a, const Rect& b)
{
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// An element dragged off its frame is not worth keeping. An element that has never been drawn
// (all-zero Scale) has no frame yet, so its own box decides.
bool ShowsOnFrame(const OverlayElement& element)
{
    const Rect visible =
        element.Scale == Rect{} ? element.rect : Intersect(element.rect, element.Scale);
    return visible.Width() > kMinVisibleSide && visible.Height() > kMinVisibleSide;
}

bool ReadRect(const ConfigTree& tree, const ConfigGroup* group, const char* key, Rect& out)
{
    std::uint8_t bytes[kRectSize] = {};
    if (!tree.GetBinary(group, key, bytes, sizeof bytes))
        return false;
    out = GetRect(bytes);
    return true;
}

void ReadText(const ConfigTree& tree, const ConfigGroup* group, const char* key, TextField& out)
{
    // At most 1023 bytes and a terminator, so the field always ends in a zero.
    tree.GetString(group, key, out.Bytes().data(), TextField::kSize);
}

void ReadNumber(const ConfigTree& tree, const ConfigGroup* group, const char* key,
                std::uint32_t& out)
{
    tree.GetNumber(group, key, out);
}

void ReadNumber(const ConfigTree& tree, const ConfigGroup* group, const char* key,
                std::int32_t& out)
{
    std::uint32_t value = static_cast<std::uint32_t>(out);
    tree.GetNumber(group, key, value);
    out = static_cast<std::int32_t>(value);
}

// Snapshots keep what a file leaves out, and say which element each group was.
enum class Form { File, Snapshot };
constexpr const char* kSerialKey = "Serial";

// The stored fields of one group, or false when the group is not an element.
bool ReadElement(const ConfigTree& tree, const ConfigGroup* group, OverlayElement& element,
                 Form form)
{
    if (!tree.GetNumber(group, "Type", element.Type) || !tree.GetNumber(group, "F1", element.F1) ||
        !ReadRect(tree, group, "Rect", element.rect))
        return false;
    ReadRect(tree, group, "Scale", element.Scale);
    ReadText(tree, group, "Data", element.Data);
    ReadText(tree, group, "Extra", element.Extra);
    std::uint8_t font[FontRecord::kSize] = {};
    if (tree.GetBinary(group, "Font", font, sizeof font))
        element.Font = FontRecord::FromBytes(font);
    ReadNumber(tree, group, "Color", element.Color);
    ReadNumber(tree, group, "BackgroundColor", element.BackgroundColor);
    ReadNumber(tree, group, "TransparentColor", element.TransparentColor);
    ReadNumber(tree, group, "ChromaPositive", element.ChromaPositive);
    ReadNumber(tree, group, "ChromaNegative", element.ChromaNegative);
    ReadNumber(tree, group, "Flags", element.Flags);
    ReadNumber(tree, group, "Shadow", element.Shadow);
    ReadNumber(tree, group, "Translucency", element.Translucency);
    if (form == Form::Snapshot)
        return true;
    return element.rect.Width() > kMinLoadedSide && element.rect.Height() > kMinLoadedSide;
}

void WriteText(ConfigTree& tree, ConfigGroup* group, const char* key, const TextField& text)
{
    // A field filled from outside may lack its terminator; texts hold at most 1023 bytes.
    const std::string_view view = text.View().substr(0, TextField::kSize - 1);
    tree.SetValue(group, key, kString, static_cast<std::uint32_t>(view.size()), view.data());
}

void WriteRect(ConfigTree& tree, ConfigGroup* group, const char* key, const Rect& rect)
{
    std::uint8_t bytes[kRectSize];
    PutRect(bytes, rect);
    tree.SetBinary(group, key, bytes, sizeof bytes);
}

void WriteElement(const OverlayElement& element, ConfigTree& tree, ConfigGroup* group)
{
    tree.SetNumber(group, "Type", element.Type);
    tree.SetNumber(group, "F1", element.F1);
    WriteRect(tree, group, "Rect", element.rect);
    WriteRect(tree, group, "Scale", element.Scale);
    WriteText(tree, group, "Data", element.Data);
    WriteText(tree, group, "Extra", element.Extra);
    const auto font = element.Font.ToBytes();
    tree.SetBinary(group, "Font", font.data(), static_cast<std::uint32_t>(font.size()));
    tree.SetNumber(group, "Color", element.Color);
    tree.SetNumber(group, "BackgroundColor", element.BackgroundColor);
    tree.SetNumber(group, "TransparentColor", element.TransparentColor);
    tree.SetNumber(group, "ChromaPositive", static_cast<std::uint32_t>(element.ChromaPositive));
    tree.SetNumber(group, "ChromaNegative", static_cast<std::uint32_t>(element.ChromaNegative));
    tree.SetNumber(group, "Flags", element.Flags);
    tree.SetNumber(group, "Shadow", static_cast<std::uint32_t>(element.Shadow));
    tree.SetNumber(group, "Translucency", element.Translucency);
    // An empty chain changes nothing and is not kept, so a chain emptied again saves as none.
    if (element.chain && !element.chain->IsEmpty()) {
        const std::string text = element.chain->ChainToText();
        if (!text.empty())
            tree.SetBinary(group, "ImageFx", text.data(), static_cast<std::uint32_t>(text.size()));
    }
}

void ReadGroups(const ConfigTree& tree, OverlaySet& set, Form form)
{
    std::vector<const ConfigGroup*> groups;
    tree.ForEachGroup([&groups](const ConfigGroup& group) { groups.push_back(&group); });
    for (const ConfigGroup* group : groups) {
        OverlayElement stored;
        if (!ReadElement(tree, group, stored, form))
            continue;
        OverlayElement* element = set.Add(&stored);
        if (element == nullptr)
            return;  // out of memory: keep what was read
        if (const ConfigEntry* effects = tree.FindEntry(group, "ImageFx")) {
            element->chain = std::make_unique<EffectChain>();
            element->chain->ChainFromText(effects->block);
        }
        if (form == Form::Snapshot)
            tree.GetNumber(group, kSerialKey, element->serial);
    }
}

void WriteGroups(const OverlaySet& set, ConfigTree& tree, Form form)
{
    unsigned long number = 1;
    for (const auto& element : set.Elements()) {
        if (form == Form::File && !ShowsOnFrame(*element))
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "Element %lu", number++);
        ConfigGroup* group = tree.GetGroup(name);
        if (group == nullptr)
            continue;
        WriteElement(*element, tree, group);
        if (form == Form::Snapshot)
            tree.SetNumber(group, kSerialKey, element->serial);
    }
}

}  // namespace

void ReadTree(const ConfigTree& tree, OverlaySet& set)
{
    ReadGroups(tree, set, Form::File);
}

void WriteTree(const OverlaySet& set, ConfigTree& tree)
{
    WriteGroups(set, tree, Form::File);
}

std::string SnapshotText(const OverlaySet& set)
{
    ConfigTree tree;
    WriteGroups(set, tree, Form::Snapshot);
    return tree.Serialize();
}

void ReadSnapshot(std::string_view text, OverlaySet& set)
{
    ConfigTree tree;
    tree.Parse(text);
    ReadGroups(tree, set, Form::Snapshot);
}

bool Load(const std::string& path, OverlaySet& set)
{
    ConfigTree tree;
    if (!tree.Load(path, false, ConfigTree::Damage::Fail))
        return false;
    ReadTree(tree, set);
    return true;
}

bool LoadOverlayOnly(const std::string& path, OverlaySet& set)
{
    ConfigTree tree;
    if (!tree.Load(path, false, ConfigTree::Damage::Fail))
        return false;
    const std::size_t before = set.Count();
    ReadTree(tree, set);
    return set.Count() > before || tree.GroupNames().empty();
}

bool Save(const std::string& path, const OverlaySet& set, std::string* reason)
{
    ConfigTree tree;
    WriteTree(set, tree);
    return tree.Save(path, ConfigTree::FileMode::Shared, reason);
}

}  // namespace stillwave::overlay_file
