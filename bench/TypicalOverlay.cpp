#include "TypicalOverlay.h"

#include "imaging/Picture.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlaySet.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

namespace stillwave::bench {

using namespace overlay_option;

namespace {

OverlayElement& AddText(OverlaySet& set, ElementType type, Rect box, std::string_view text)
{
    OverlayElement& element = *set.Add();
    element.Type = static_cast<std::uint32_t>(type);
    element.rect = box;
    element.Data.Set(text);
    element.Color = 0xFFFFFF;
    element.Shadow = 2;
    element.Flags = 0x300105;
    element.Font.SetFaceName("Arial");
    element.Font.height = -24;
    element.Font.weight = 700;
    return element;
}

}  // namespace

// Text needs a GUI application. It is made once and never destroyed: tearing Qt down from a
// static destructor after main would be riskier than the leak.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "overlay_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

OverlayDrawContext FixedClock()
{
    OverlayDrawContext context;
    context.clock = [](bool) { return ClockTime{2002, 12, 25, 3, 19, 5, 9}; };
    return context;
}

// A 320 x 240 photo-like picture with a magenta key area.
std::string WritePicture(const QTemporaryDir& dir)
{
    QImage image(320, 240, QImage::Format_ARGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            image.setPixel(x, y, x < 80 ? qRgb(255, 0, 255) : qRgb(x % 256, y, (x + y) % 256));
    const std::string path = dir.filePath(QStringLiteral("picture.png")).toStdString();
    Picture(image).Save(path, ImageType::Png);
    return path;
}

// Two texts with shadow, a time, a date, a picture with a transparent colour and a 75 %
// watermark.
void BuildTypicalSet(OverlaySet& set, const std::string& picture)
{
    AddText(set, ElementType::Text, Rect{20, 10, 620, 60}, "Orvello Stillwave");
    AddText(set, ElementType::Text, Rect{20, 400, 400, 470}, "Live from the harbour\nwebcam");
    AddText(set, ElementType::Time, Rect{440, 400, 620, 435}, {}).F1 = TIME_24_HOUR;
    OverlayElement& date = AddText(set, ElementType::Date, Rect{440, 435, 620, 470}, {});
    date.F1 = DATE_SHORT_NAMES;
    date.Extra.Set("-");
    OverlayElement& keyed = *set.Add();
    keyed.Type = static_cast<std::uint32_t>(ElementType::Picture);
    keyed.rect = Rect{20, 80, 180, 200};
    keyed.Data.Set(picture);
    keyed.F1 = IMAGE_TRANSPARENT;
    keyed.TransparentColor = 0xFF00FF;
    OverlayElement& watermark = *set.Add();
    watermark.Type = static_cast<std::uint32_t>(ElementType::Watermark);
    watermark.rect = Rect{320, 120, 620, 345};
    watermark.Data.Set(picture);
    watermark.Translucency = 7500;
}

}  // namespace stillwave::bench
