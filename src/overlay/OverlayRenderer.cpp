#include "overlay/OverlayRenderer.h"

#include "frame/FrameSurface.h"
#include "overlay/CalendarFace.h"
#include "overlay/ClockFace.h"
#include "overlay/ElementCanvas.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayFont.h"
#include "overlay/OverlayPaint.h"
#include "overlay/OverlaySet.h"
#include "overlay/PicturePreparer.h"
#include "overlay/TextPainter.h"

#include <QPainter>

#include <algorithm>
#include <type_traits>

namespace stillwave {
namespace {

using namespace overlay_option;

constexpr std::uint32_t kTextShadowColor = 0x141414;
constexpr std::uint32_t kEmptyTextMarkColor = 0xFF0000;  // blue
// Not black, so the gaps survive the black keying of a translucent layer.
constexpr std::uint32_t kEmptyTextMarkGap = 0x010101;

// A text shows something when it has a printable byte other than a blank.
bool IsVisibleText(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x21 && c <= 0x7E; });
}

ClockTime ReadClock(const OverlayElement& element, const OverlayDrawContext& context)
{
    const bool universal = (element.F1 & OPT_GMT) != 0;
    return context.clock ? context.clock(universal) : SystemClock(universal);
}

void DrawTextElement(OverlayElement& element, FrameSurface& target, bool editMarks)
{
    ElementCanvas canvas;
    if (!canvas.Begin(target, element))
        return;
    const std::string_view text = element.Data.View();
    const Rect& box = canvas.Box();
    TextPainter painter;
    painter.SetFormat(element.Flags);
    // A record that gives no font leaves the surface's own.
    painter.SetFont(element.Font);
    if (element.Shadow != 0) {
        painter.SetColor(kTextShadowColor);
        painter.Draw(canvas.Surface(), text, Offset(box, element.Shadow, element.Shadow));
    }
    painter.SetColor(element.Color);
    painter.Draw(canvas.Surface(), text, box);
    if (!IsVisibleText(text) && editMarks)
        DottedOutline(canvas.Surface().Image(), box, kEmptyTextMarkColor, kEmptyTextMarkGap);
    canvas.Finish(element);
}

// Numbered days when the element's font fits the cells, marked days otherwise.
void DrawCalendar(QPainter& painter, const Rect& box, const OverlayElement& element,
                  const ClockTime& time)
{
    const CalendarFace face = CalendarFace::Compute(box, time);
    const std::optional<QFont> font = FontFromRecord(element.Font);
    const bool numbered = font && face.NumbersFit(*font);
    face.Paint(painter, element.Color, numbered ? &*font : nullptr);
}

template <typename Face>
void DrawFace(OverlayElement& element, FrameSurface& target, const ClockTime& time)
{
    ElementCanvas canvas;
    if (!canvas.Begin(target, element))
        return;
    QPainter painter(&canvas.Surface().Image());
    if (!painter.isActive())
        return;
    if constexpr (std::is_same_v<Face, ClockFace>)
        ClockFace::Compute(canvas.Box(), element.Shadow, time).Paint(painter, element.Color);
    else
        DrawCalendar(painter, canvas.Box(), element, time);
    painter.end();
    canvas.Finish(element);
}

}  // namespace

bool DrawOverlay(OverlaySet& set, FrameSurface& target, const Rect& frame, bool editMarks,
                 const OverlayDrawContext& context)
{
    if (!target.IsValid())
        return false;
    set.SetFrameRect(frame);
    for (const auto& element : set.Elements()) {
        set.FitToFrame(*element);
        DrawElement(*element, target, frame, editMarks, context);
    }
    return true;
}

bool DrawElement(OverlayElement& element, FrameSurface& target, const Rect& /*frame*/,
                 bool editMarks, const OverlayDrawContext& context)
{
    if (!target.IsValid())
        return false;
    switch (element.Kind()) {
    case ElementType::Text:
        DrawTextElement(element, target, editMarks);
        return true;
    case ElementType::Time: {
        const ClockTime now = ReadClock(element, context);
        if (element.F1 & TIME_ANALOG) {
            DrawFace<ClockFace>(element, target, now);
            return true;
        }
        element.Data.Set(TimeText(now, (element.F1 & TIME_24_HOUR) != 0));
        DrawTextElement(element, target, editMarks);
        return true;
    }
    case ElementType::Date: {
        const ClockTime now = ReadClock(element, context);
        if (element.F1 & DATE_CALENDAR) {
            DrawFace<CalendarFace>(element, target, now);
            return true;
        }
        element.Data.Set(DateText(now, element.F1, element.Extra.View()));
        DrawTextElement(element, target, editMarks);
        return true;
    }
    case ElementType::Rectangle:
        FillBox(target.Image(), element.rect, element.BackgroundColor);
        return true;
    case ElementType::Picture:
    case ElementType::Watermark:
        DrawPictureElement(element, target, editMarks, context.log);
        return true;
    default:
        return false;
    }
}

bool FitText(OverlayElement& element)
{
    if (!element.IsTextKind() || element.Data.IsEmpty())
        return false;
    // Measuring needs only the font's metrics; a one-pixel surface stands in for the screen.
    FrameSurface screen;
    if (!screen.EnsureSize(nullptr, 0, 0, 1, 1))
        return false;
    TextPainter painter;
    painter.SetFormat(element.Flags);
    painter.SetFont(element.Font);
    Rect measured = element.rect;
    if (!painter.Measure(screen, element.Data.View(), measured))
        return false;

    Rect& box = element.rect;
    const Rect before = box;
    const auto held = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int64_t needWidth = measured.Width() + 16;
    if (box.Width() < needWidth) {
        const std::int64_t d = (std::int64_t{box.left} + needWidth - box.right) >> 1;
        box.left = held(box.left - d);
        box.right = held(box.right + d);
    }
    const std::int64_t needHeight = measured.Height() + 4;
    if (box.Height() < needHeight) {
        const std::int64_t d = (std::int64_t{box.top} + needHeight - box.bottom) >> 1;
        box.top = held(box.top - d);
        box.bottom = held(box.bottom + d);
    }
    return !(box == before);
}

}  // namespace stillwave
