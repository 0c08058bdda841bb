#include "overlay/PastedElement.h"

#include "overlay/ElementEdits.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace stillwave {
namespace {

constexpr std::int64_t kMinSide = 15;
constexpr std::int64_t kMaxSide = 16384;
constexpr std::int32_t kMaxCoordinate = 1 << 20;

void Terminate(TextField& field)
{
    field.Bytes()[TextField::kSize - 1] = 0;
}

std::int32_t BoundFontSize(std::int32_t size)
{
    return std::clamp(size, -kMaxFontSize, kMaxFontSize);
}

}  // namespace

std::optional<OverlayElement::Record> BoundPastedRecord(const std::uint8_t* bytes,
                                                        std::size_t size)
{
    if (bytes == nullptr || size != OverlayElement::kRecordSize)
        return std::nullopt;
    OverlayElement::Record record;
    std::copy(bytes, bytes + size, record.begin());
    OverlayElement element;
    element.FromRecord(record);
    Terminate(element.Data);
    Terminate(element.Extra);
    element.Font.SetFaceName(std::string(element.Font.FaceName()));
    element.Font.height = BoundFontSize(element.Font.height);
    element.Font.width = BoundFontSize(element.Font.width);

    Rect& box = element.rect;
    box.left = std::clamp(std::min(box.left, box.right), -kMaxCoordinate, kMaxCoordinate);
    box.top = std::clamp(std::min(box.top, box.bottom), -kMaxCoordinate, kMaxCoordinate);
    const std::int64_t width = std::clamp<std::int64_t>(
        std::abs(std::int64_t{element.rect.right} - element.rect.left), kMinSide, kMaxSide);
    const std::int64_t height = std::clamp<std::int64_t>(
        std::abs(std::int64_t{element.rect.bottom} - element.rect.top), kMinSide, kMaxSide);
    box = Rect::FromOriginAndSize(box.left, box.top, static_cast<std::int32_t>(width),
                                  static_cast<std::int32_t>(height));
    // The box is expressed in the frame the element was last drawn on; a foreign frame that
    // cannot be one is dropped, and the box is taken as it is.
    if (element.Scale.IsEmpty() || element.Scale.Width() > kMaxSide ||
        element.Scale.Height() > kMaxSide)
        element.Scale = Rect{};
    return element.ToRecord();
}

}  // namespace stillwave
