// The overlay drawing pass on a 640 x 480 frame. A frame at 30 frames a second has 33 ms; the
// pass must leave most of it to capture, effects and publishing.
#include "capture/DibImage.h"
#include "capture/FrameSurface.h"
#include "imaging/Picture.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayRenderer.h"
#include "overlay/OverlaySet.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace stillwave {
namespace {

using namespace overlay_option;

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

FrameSurface MakeFrame()
{
    FrameSurface frame;
    frame.EnsureSize(nullptr, 0, 0, 640, 480);
    frame.Image().fill(qRgb(90, 110, 120));
    return frame;
}

void BM_TypicalOverlay640x480(benchmark::State& state)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    OverlaySet set;
    BuildTypicalSet(set, WritePicture(dir));
    FrameSurface frame = MakeFrame();
    const Rect frameRect{0, 0, 640, 480};
    const OverlayDrawContext context = FixedClock();
    DrawOverlay(set, frame, frameRect, false, context);  // prepares the pictures
    for (auto _ : state) {
        DrawOverlay(set, frame, frameRect, false, context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TypicalOverlay640x480)->Unit(benchmark::kMillisecond);

// One element at a time, to see where the pass spends its time.
void BM_SingleElement(benchmark::State& state)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    OverlaySet full;
    BuildTypicalSet(full, WritePicture(dir));
    OverlayElement* element = std::next(full.Elements().begin(), state.range(0))->get();
    OverlaySet set;
    set.Add(element);
    FrameSurface frame = MakeFrame();
    const Rect frameRect{0, 0, 640, 480};
    const OverlayDrawContext context = FixedClock();
    DrawOverlay(set, frame, frameRect, false, context);
    for (auto _ : state) {
        DrawOverlay(set, frame, frameRect, false, context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SingleElement)
    ->ArgName("element")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMicrosecond);

// What one preparing of the watermark costs (decode, scale, copy): paid only when the element
// changes, or every frame for a real-size picture in a box of another size.
void BM_PrepareWatermark(benchmark::State& state)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    OverlaySet full;
    BuildTypicalSet(full, WritePicture(dir));
    OverlayElement& watermark = *full.Elements().back();
    FrameSurface frame = MakeFrame();
    const Rect frameRect{0, 0, 640, 480};
    for (auto _ : state) {
        watermark.picture.reset();
        watermark.loadedFile.Clear();
        DrawElement(watermark, frame, frameRect, false);
    }
}
BENCHMARK(BM_PrepareWatermark)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stillwave
