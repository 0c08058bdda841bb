#include "overlay/OverlaySet.h"

#include "effects/EffectChain.h"
#include "frame/DibImage.h"
#include "overlay/OverlayFile.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <unordered_map>

namespace stillwave {

namespace {

// Scales one coordinate by target / source, truncating toward zero. The product is taken in
// 64 bits so large frames and boxes do not wrap; a result beyond 32 bits is clamped.
std::int32_t ScaleCoordinate(std::int32_t value, std::int64_t target, std::int64_t source)
{
    const std::int64_t scaled = std::int64_t{value} * target / source;
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled < low ? low : (scaled > high ? high : scaled));
}

bool HoldsPoint(const Rect& rect, std::int32_t x, std::int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

OverlaySet::OverlaySet() = default;
OverlaySet::~OverlaySet() = default;

OverlaySet::ElementList::iterator OverlaySet::Find(const OverlayElement* element)
{
    return std::find_if(elements_.begin(), elements_.end(),
                        [element](const auto& owned) { return owned.get() == element; });
}

OverlaySet::ElementList::const_iterator OverlaySet::Find(const OverlayElement* element) const
{
    return std::find_if(elements_.begin(), elements_.end(),
                        [element](const auto& owned) { return owned.get() == element; });
}

OverlayElement* OverlaySet::Add(const OverlayElement* source)
{
    return Add(source ? source->ToRecord() : OverlayElement::Record{});
}

OverlayElement* OverlaySet::Add(const OverlayElement::Record& record)
{
    try {
        auto element = std::make_unique<OverlayElement>();
        element->FromRecord(record);
        element->loadedFile.Clear();
        element->serial = nextSerial_++;
        elements_.push_back(std::move(element));
        return elements_.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool OverlaySet::Remove(const OverlayElement* element, bool destroy)
{
    const auto found = Find(element);
    if (found == elements_.end() || element == nullptr)
        return false;
    if (!destroy)
        found->release();  // the caller owns it now
    elements_.erase(found);
    return true;
}

std::unique_ptr<OverlayElement> OverlaySet::Take(const OverlayElement* element)
{
    const auto found = Find(element);
    if (found == elements_.end() || element == nullptr)
        return nullptr;
    std::unique_ptr<OverlayElement> taken = std::move(*found);
    elements_.erase(found);
    return taken;
}

void OverlaySet::Clear()
{
    elements_.clear();
    fileName_.clear();
    placementKind_ = ElementType::None;
    frame_ = Rect{};
}

bool OverlaySet::MoveUp(const OverlayElement* element)
{
    const auto found = Find(element);
    if (found == elements_.end() || std::next(found) == elements_.end())
        return false;
    elements_.splice(found, elements_, std::next(found));
    return true;
}

bool OverlaySet::MoveDown(const OverlayElement* element)
{
    const auto found = Find(element);
    if (found == elements_.end() || found == elements_.begin())
        return false;
    elements_.splice(std::prev(found), elements_, found);
    return true;
}

bool OverlaySet::BringToTop(const OverlayElement* element)
{
    const auto found = Find(element);
    if (found == elements_.end() || std::next(found) == elements_.end())
        return false;
    elements_.splice(elements_.end(), elements_, found);
    return true;
}

bool OverlaySet::Contains(const OverlayElement* element) const
{
    return element != nullptr && Find(element) != elements_.end();
}

OverlayElement* OverlaySet::HitTest(std::int32_t x, std::int32_t y) const
{
    OverlayElement* best = nullptr;
    std::uint64_t bestArea = 0;
    for (const auto& element : elements_) {
        if (!HoldsPoint(element->rect, x, y))
            continue;
        // Both sides are at least 1 and below 2^32 here, so the area fits 64 unsigned bits.
        const std::uint64_t area = static_cast<std::uint64_t>(element->rect.Width()) *
                                   static_cast<std::uint64_t>(element->rect.Height());
        if (best == nullptr || area < bestArea) {
            best = element.get();
            bestArea = area;
        }
    }
    return best;
}

void OverlaySet::FitToFrame(OverlayElement& element) const
{
    if (element.Scale == frame_)
        return;
    const std::int64_t sw = element.Scale.Width();
    const std::int64_t sh = element.Scale.Height();
    if (sw != 0) {
        element.rect.left = ScaleCoordinate(element.rect.left, frame_.Width(), sw);
        element.rect.right = ScaleCoordinate(element.rect.right, frame_.Width(), sw);
    }
    if (sh != 0) {
        element.rect.top = ScaleCoordinate(element.rect.top, frame_.Height(), sh);
        element.rect.bottom = ScaleCoordinate(element.rect.bottom, frame_.Height(), sh);
    }
    element.Scale = frame_;
}

std::string OverlaySet::Snapshot() const
{
    return overlay_file::SnapshotText(*this);
}

namespace {

// An empty chain and none do the same, and neither is saved.
std::string ChainText(const OverlayElement& element)
{
    return element.chain && !element.chain->IsEmpty() ? element.chain->ChainToText()
                                                      : std::string();
}

// Takes over the stored fields and the effects of `from`. The chain object stays the one the
// element has (an effects editor may be showing it); the prepared picture is made again only
// when what it is made from changed.
void UpdateInPlace(OverlayElement& element, OverlayElement& from)
{
    const std::string effects = ChainText(from);
    const bool pictureChanged =
        element.Data.View() != from.Data.View() || ChainText(element) != effects;
    element.FromRecord(from.ToRecord());
    if (ChainText(element) != effects) {
        if (!element.chain)
            element.chain = std::move(from.chain);
        else
            element.chain->ChainFromText(effects);
    }
    if (pictureChanged)
        element.picture.reset();
}

}  // namespace

void OverlaySet::Restore(std::string_view snapshot)
{
    OverlaySet stored;
    overlay_file::ReadSnapshot(snapshot, stored);
    std::unordered_map<std::uint32_t, ElementList::iterator> present;
    for (auto it = elements_.begin(); it != elements_.end(); ++it)
        present.emplace((*it)->serial, it);
    ElementList next;
    for (auto& restored : stored.elements_) {
        const auto kept = present.find(restored->serial);
        if (kept == present.end()) {
            next.push_back(std::move(restored));
            continue;
        }
        UpdateInPlace(**kept->second, *restored);
        next.splice(next.end(), elements_, kept->second);
        present.erase(kept);  // a serial met twice makes a second element
    }
    elements_.swap(next);  // what is left in `next` had no place in the snapshot
    for (const auto& element : elements_)
        nextSerial_ = std::max(nextSerial_, element->serial + 1);
}

bool OverlaySet::LoadFile(std::string_view path, overlay_file::LoadResult* result)
{
    Clear();
    fileName_.assign(path.substr(0, kMaxFileName));
    const overlay_file::LoadResult loaded = overlay_file::Load(std::string(path), *this);
    if (result)
        *result = loaded;
    return loaded == overlay_file::LoadResult::Loaded;
}

bool OverlaySet::SaveFile(std::string_view path, std::string* reason) const
{
    return overlay_file::Save(path.empty() ? fileName_ : std::string(path), *this, reason);
}

}  // namespace stillwave
