#pragma once

#include "overlay/OverlayElement.h"
#include "overlay/OverlayFile.h"
#include "platform/Rect.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace stillwave {

// The current overlay: an ordered set of elements drawn over every composed frame, first element
// at the bottom, last on top. The set owns its elements; others hold plain pointers and check them
// with Contains before use. Used on the user-interface thread only.
class OverlaySet {
public:
    using ElementList = std::list<std::unique_ptr<OverlayElement>>;
    static constexpr std::size_t kMaxFileName = 1023;  // longer paths are cut

    OverlaySet();
    ~OverlaySet();
    OverlaySet(const OverlaySet&) = delete;
    OverlaySet& operator=(const OverlaySet&) = delete;

    // Appends a new element on top: a copy of the source's stored fields, or all zero without a
    // source. The copy never shares the source's picture or effect chain and starts with an empty
    // loaded file name. Null only when memory runs out.
    OverlayElement* Add(const OverlayElement* source = nullptr);
    OverlayElement* Add(const OverlayElement::Record& record);
    // Unlinks the element; with destroy it is released. False for an element not in the set.
    // Without destroy the caller becomes its owner and must delete it; Take says so in its type.
    bool Remove(const OverlayElement* element, bool destroy = true);
    // Unlinks the element and hands it over; null for an element not in the set.
    std::unique_ptr<OverlayElement> Take(const OverlayElement* element);
    // Releases every element, empties the file name, the placement kind and the frame rectangle.
    void Clear();
    bool MoveUp(const OverlayElement* element);    // swap with its successor; false when last
    bool MoveDown(const OverlayElement* element);  // swap with its predecessor; false when first
    bool BringToTop(const OverlayElement* element);  // false (and no change) when already last
    bool Contains(const OverlayElement* element) const;
    // The smallest element whose box holds the point; on equal areas the lower one.
    OverlayElement* HitTest(std::int32_t x, std::int32_t y) const;
    // Rescales the element's box from its Scale to the set's frame rectangle.
    void FitToFrame(OverlayElement& element) const;

    // A file that cannot be read, is damaged or holds more than overlay_file::kMaxElements
    // elements fails and leaves the set empty; `result` (when given) tells which.
    bool LoadFile(std::string_view path, overlay_file::LoadResult* result = nullptr);
    // Saves to the path, or to the set's file name when the path is empty. On failure `reason`
    // (when given) holds the system's text for the error.
    bool SaveFile(std::string_view path = {}, std::string* reason = nullptr) const;

    // The whole set as text: every element, the ones a saved file leaves out included, with its
    // serial. Restore makes the set what a snapshot holds; an element the snapshot shares with
    // the set stays the same object (updated in place), so holders of it stay valid, the others
    // are made or released. The file name, placement kind and frame rectangle are left alone.
    std::string Snapshot() const;
    void Restore(std::string_view snapshot);

    const ElementList& Elements() const { return elements_; }
    std::size_t Count() const { return elements_.size(); }
    const Rect& FrameRect() const { return frame_; }
    void SetFrameRect(const Rect& frame) { frame_ = frame; }
    ElementType PlacementKind() const { return placementKind_; }
    void SetPlacementKind(ElementType kind) { placementKind_ = kind; }
    const std::string& FileName() const { return fileName_; }

private:
    ElementList::iterator Find(const OverlayElement* element);
    ElementList::const_iterator Find(const OverlayElement* element) const;

    ElementList elements_;
    Rect frame_;
    ElementType placementKind_ = ElementType::None;
    std::string fileName_;
    std::uint32_t nextSerial_ = 1;
};

}  // namespace stillwave
