#include "overlay/OverlayFile.h"

#include "config/ConfigTree.h"
#include "effects/EffectChain.h"
#include "overlay/OverlaySet.h"
#include "overlay/RecordBytes.h"
#include "platform/AtomicFile.h"
#include "platform/Md5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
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

// The stored fields of an element in the order a file holds them, handed to `store`: Number
// (key, value), Text (key, bytes) and Binary (key, bytes). Writing and the change digest both go
// through here, so they always cover the same fields.
template <typename Store>
void StoreFields(const OverlayElement& element, Store& store)
{
    std::uint8_t rect[kRectSize];
    store.Number("Type", element.Type);
    store.Number("F1", element.F1);
    PutRect(rect, element.rect);
    store.Binary("Rect", std::string_view(reinterpret_cast<const char*>(rect), sizeof rect));
    PutRect(rect, element.Scale);
    store.Binary("Scale", std::string_view(reinterpret_cast<const char*>(rect), sizeof rect));
    // A field filled from outside may lack its terminator; texts hold at most 1023 bytes.
    store.Text("Data", element.Data.View().substr(0, TextField::kSize - 1));
    store.Text("Extra", element.Extra.View().substr(0, TextField::kSize - 1));
    const auto font = element.Font.ToBytes();
    store.Binary("Font", std::string_view(reinterpret_cast<const char*>(font.data()), font.size()));
    store.Number("Color", element.Color);
    store.Number("BackgroundColor", element.BackgroundColor);
    store.Number("TransparentColor", element.TransparentColor);
    store.Number("ChromaPositive", static_cast<std::uint32_t>(element.ChromaPositive));
    store.Number("ChromaNegative", static_cast<std::uint32_t>(element.ChromaNegative));
    store.Number("Flags", element.Flags);
    store.Number("Shadow", static_cast<std::uint32_t>(element.Shadow));
    store.Number("Translucency", element.Translucency);
    // An empty chain changes nothing and is not kept, so a chain emptied again saves as none.
    if (element.chain && !element.chain->IsEmpty()) {
        const std::string text = element.chain->ChainToText();
        if (!text.empty())
            store.Binary("ImageFx", text);
    }
}

// Stores the fields into one group of a tree.
class TreeStore {
public:
    TreeStore(ConfigTree& tree, ConfigGroup* group) : tree_(tree), group_(group) {}

    void Number(const char* key, std::uint32_t value) { tree_.SetNumber(group_, key, value); }
    void Text(const char* key, std::string_view text)
    {
        tree_.SetValue(group_, key, kString, static_cast<std::uint32_t>(text.size()), text.data());
    }
    void Binary(const char* key, std::string_view bytes)
    {
        tree_.SetBinary(group_, key, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

private:
    ConfigTree& tree_;
    ConfigGroup* group_;
};

// Feeds the fields into a digest, each framed by its key and length so that no two different
// sets of fields give the same input. `skipData` leaves the shown text out.
class DigestStore {
public:
    DigestStore(Md5& md5, bool skipData) : md5_(md5), skipData_(skipData) {}

    void Number(const char* key, std::uint32_t value)
    {
        std::uint8_t bytes[4];
        PutU32(bytes, value);
        Field(key, std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    }
    void Text(const char* key, std::string_view text)
    {
        if (!(skipData_ && std::string_view(key) == "Data"))
            Field(key, text);
    }
    void Binary(const char* key, std::string_view bytes) { Field(key, bytes); }

private:
    void Field(const char* key, std::string_view bytes)
    {
        md5_.Update(key, std::strlen(key) + 1);
        std::uint8_t length[4];
        PutU32(length, static_cast<std::uint32_t>(bytes.size()));
        md5_.Update(length, sizeof length);
        md5_.Update(bytes);
    }

    Md5& md5_;
    bool skipData_;
};

bool ShowsTime(const OverlayElement& element)
{
    return element.Type == static_cast<std::uint32_t>(ElementType::Time) ||
           element.Type == static_cast<std::uint32_t>(ElementType::Date);
}

// False, with nothing added, when a file's tree holds more than kMaxElements elements. A
// snapshot is never refused: it gives back a set the program already held.
bool ReadGroups(const ConfigTree& tree, OverlaySet& set, Form form)
{
    std::vector<const ConfigGroup*> groups;
    tree.ForEachGroup([&groups](const ConfigGroup& group) { groups.push_back(&group); });
    // Counted before anything is added, so a refused tree leaves the set as it was.
    std::size_t elements = 0;
    for (const ConfigGroup* group : groups) {
        OverlayElement stored;
        if (form == Form::File && ReadElement(tree, group, stored, form) &&
            ++elements > kMaxElements)
            return false;
    }
    for (const ConfigGroup* group : groups) {
        OverlayElement stored;
        if (!ReadElement(tree, group, stored, form))
            continue;
        OverlayElement* element = set.Add(&stored);
        if (element == nullptr)
            return true;  // out of memory: keep what was read
        if (const ConfigEntry* effects = tree.FindEntry(group, "ImageFx")) {
            element->chain = std::make_unique<EffectChain>();
            element->chain->ChainFromText(effects->block);
        }
        if (form == Form::Snapshot)
            tree.GetNumber(group, kSerialKey, element->serial);
    }
    return true;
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
        TreeStore store(tree, group);
        StoreFields(*element, store);
        if (form == Form::Snapshot)
            tree.SetNumber(group, kSerialKey, element->serial);
    }
}

}  // namespace

bool ReadTree(const ConfigTree& tree, OverlaySet& set)
{
    return ReadGroups(tree, set, Form::File);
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

std::string ContentDigest(const OverlaySet& set)
{
    Md5 md5;
    for (const auto& element : set.Elements()) {
        if (!ShowsOnFrame(*element))
            continue;
        DigestStore store(md5, ShowsTime(*element));
        StoreFields(*element, store);
        md5.Update("\n", 1);  // the end of one element
    }
    std::uint8_t digest[16];
    md5.Final(digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

LoadResult Load(const std::string& path, OverlaySet& set)
{
    ConfigTree tree;
    if (!tree.Load(path, false, ConfigTree::Damage::Fail))
        return LoadResult::Unreadable;
    return ReadTree(tree, set) ? LoadResult::Loaded : LoadResult::TooManyElements;
}

LoadResult LoadOverlayOnly(const std::string& path, OverlaySet& set)
{
    ConfigTree tree;
    if (!tree.Load(path, false, ConfigTree::Damage::Fail))
        return LoadResult::Unreadable;
    const std::size_t before = set.Count();
    if (!ReadTree(tree, set))
        return LoadResult::TooManyElements;
    return set.Count() > before || tree.GroupNames().empty() ? LoadResult::Loaded
                                                            : LoadResult::NotAnOverlay;
}

bool Save(const std::string& path, const OverlaySet& set, std::string* reason)
{
    try {
        return SaveText(path, Text(set), reason);
    } catch (const std::bad_alloc&) {
        if (reason)
            *reason = "Out of memory";
        return false;
    }
}

std::string Text(const OverlaySet& set)
{
    ConfigTree tree;
    WriteTree(set, tree);
    return tree.Serialize();
}

// Overlay files are plain text: what a tree without a file key writes.
bool SaveText(const std::string& path, const std::string& text, std::string* reason)
{
    if (path.empty())
        return false;
    return AtomicFile::Write(path, text, AtomicFile::Access::Shared, reason);
}

}  // namespace stillwave::overlay_file
