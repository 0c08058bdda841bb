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
