// The overlay drawing pass on a 640 x 480 frame. A frame at 30 frames a second has 33 ms; the
// pass must leave most of it to capture, effects and publishing.
#include "frame/DibImage.h"
#include "frame/FrameSurface.h"
#include "imaging/Picture.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlayRenderer.h"
#include "overlay/OverlaySet.h"
#include "TypicalOverlay.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace stillwave {
namespace {

using bench::BuildTypicalSet;
using bench::EnsureGuiApplication;
using bench::FixedClock;
using bench::WritePicture;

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
// changes.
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

// A real-size 2000 x 1500 picture in a box of another size, per frame: the element is
// unchanged, so after the first frame this should cost a blit, not a decode.
void BM_RealSizePicture(benchmark::State& state)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    QImage image(2000, 1500, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const std::string path = dir.filePath(QStringLiteral("large.png")).toStdString();
    Picture(image).Save(path, ImageType::Png);

    OverlaySet set;
    OverlayElement& element = *set.Add();
    element.Type = static_cast<std::uint32_t>(ElementType::Picture);
    element.F1 = overlay_option::IMAGE_REAL_SIZE;
    element.rect = Rect{20, 20, 340, 260};
    element.Data.Set(path);
    FrameSurface frame = MakeFrame();
    const Rect frameRect{0, 0, 640, 480};
    DrawElement(element, frame, frameRect, false);
    for (auto _ : state) {
        DrawElement(element, frame, frameRect, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RealSizePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stillwave
