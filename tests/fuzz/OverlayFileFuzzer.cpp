// Feeds arbitrary bytes to the overlay file reader (as configuration text) and to the element
// record reader (as clipboard records), then writes what was read and checks that a second
// write-read cycle changes nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/ConfigTree.h"
#include "overlay/OverlayFile.h"
#include "overlay/OverlaySet.h"

namespace {

using stillwave::ConfigTree;
using stillwave::OverlayElement;
using stillwave::OverlaySet;
using stillwave::Rect;
namespace overlay_file = stillwave::overlay_file;

constexpr std::size_t kMaxRecords = 4;

void CheckElements(const OverlaySet& set, bool fromFile)
{
    for (const auto& element : set.Elements()) {
        if (element->chain && element->picture)
            std::abort();
        if (element->Data.View().size() > stillwave::TextField::kSize ||
            element->Font.FaceName().size() > stillwave::FontRecord::kFaceNameSize)
            std::abort();
        if (fromFile && (element->rect.Width() <= 10 || element->rect.Height() <= 10 ||
                         element->Data.View().size() > 1023 || element->Extra.View().size() > 1023))
            std::abort();
    }
}

std::string Written(const OverlaySet& set)
{
    ConfigTree tree;
    overlay_file::WriteTree(set, tree);
    return tree.Serialize();
}

// Writes the set, reads the text back, and checks that writing again gives the same text.
void RoundTrip(const OverlaySet& set)
{
    const std::string first = Written(set);
    ConfigTree tree;
    tree.Parse(first);
    OverlaySet read;
    overlay_file::ReadTree(tree, read);
    CheckElements(read, true);
    const std::string second = Written(read);
    ConfigTree again;
    again.Parse(second);
    OverlaySet reread;
    overlay_file::ReadTree(again, reread);
    if (Written(reread) != second)
        std::abort();
}

void Exercise(OverlaySet& set, const Rect& frame)
{
    set.SetFrameRect(frame);
    for (const auto& element : set.Elements()) {
        if (element->rect.IsEmpty())
            continue;
        set.HitTest(element->rect.left, element->rect.top);
        set.HitTest(element->rect.right - 1, element->rect.bottom - 1);
    }
    RoundTrip(set);
    for (const auto& element : set.Elements())
        set.FitToFrame(*element);
    RoundTrip(set);
}

Rect FrameFrom(const std::uint8_t* data, std::size_t size)
{
    std::int32_t edges[4] = {};
    std::memcpy(edges, data, std::min(size, sizeof edges));
    return Rect{edges[0], edges[1], edges[2], edges[3]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Rect frame = FrameFrom(data, size);

    ConfigTree tree;
    tree.Parse(input);
    OverlaySet fromText;
    overlay_file::ReadTree(tree, fromText);
    CheckElements(fromText, true);
    Exercise(fromText, frame);

    OverlaySet fromRecords;
    for (std::size_t offset = 0; offset < size && fromRecords.Count() < kMaxRecords;
         offset += OverlayElement::kRecordSize) {
        OverlayElement::Record record{};
        std::memcpy(record.data(), data + offset,
                    std::min(size - offset, OverlayElement::kRecordSize));
        OverlayElement* element = fromRecords.Add(record);
        if (element->ToRecord() != [&] {
                OverlayElement::Record expected = record;
                std::memset(expected.data() + 2072, 0, 1024);  // loaded file name: cleared
                std::memset(expected.data() + 3204, 0, 8);     // handles
                std::memset(expected.data() + 3216, 0, 8);     // links
                return expected;
            }())
            std::abort();
        fromRecords.Add(element);  // a duplicate, as the editor makes
    }
    CheckElements(fromRecords, false);
    Exercise(fromRecords, frame);
    return 0;
}
