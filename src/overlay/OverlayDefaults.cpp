#include "overlay/OverlayDefaults.h"

#include "platform/Paths.h"

#include <string>

namespace stillwave {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kTextShadow = 2;
constexpr std::uint32_t kTextFlags =
    text_format::FLAG_ESCAPEMENT_CENTER | text_format::FLAG_MULTILINE_CENTER |
    text_format::DT_NOCLIP | text_format::DT_VCENTER | text_format::DT_CENTER;  // 0x300105
constexpr std::uint32_t kWatermarkTranslucency = 7500;

void SetTextDefaults(OverlayElement& element, std::uint32_t flags)
{
    element.Color = kWhite;
    element.Shadow = kTextShadow;
    element.Font.SetFaceName("Arial");
    element.Flags = flags;
}

}  // namespace

void MakeElementDefaults(OverlayElement& element, ElementType kind, std::int32_t x,
                         std::int32_t y, std::string_view programFolder,
                         std::uint32_t inactiveCaptionColor)
{
    OverlayElement zero;
    element.FromRecord(zero.ToRecord());
    element.Type = static_cast<std::uint32_t>(kind);
    element.rect = Rect{x, y, x, y};
    element.BackgroundColor = inactiveCaptionColor;
    const std::string folder(programFolder);
    switch (kind) {
    case ElementType::Text:
        SetTextDefaults(element, kTextFlags);
        break;
    case ElementType::Time:
        SetTextDefaults(element, kTextFlags | text_format::DT_SINGLELINE);
        break;
    case ElementType::Date:
        SetTextDefaults(element, kTextFlags | text_format::DT_SINGLELINE);
        element.F1 = overlay_option::DATE_SHORT_NAMES;
        element.Extra.Set("-");
        break;
    case ElementType::Picture:
        element.Data.Set(JoinPath(folder, "Overlay Images"));
        break;
    case ElementType::Watermark:
        element.Data.Set(JoinPath(folder, "Watermark Images"));
        element.Translucency = kWatermarkTranslucency;
        break;
    default:
        break;
    }
}

}  // namespace stillwave
