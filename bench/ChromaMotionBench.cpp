// Chroma keying of a 640 x 480 frame (keyed copy, mask and draw) and one motion measurement.
#include "compose/ChromaKey.h"
#include "frame/FrameSurface.h"
#include "compose/MotionGrid.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

namespace stillwave {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A person-sized block on a green screen, with a gradient so the tolerances matter.
FrameSurface GreenScreenFrame()
{
    FrameSurface frame;
    // Sized before the loop, since the rows are written straight into the image's memory as 32-bit
    // pixels.
    frame.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.Image().scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // x 201 to 439 and y 81 to 479, so 239 x 399 of the 640 x 480 pixels, about 31
            // percent, are subject.
            const bool subject = x > 200 && x < 440 && y > 80;
            // The screen's green runs from 190 to 209, at most 10 from the key's 200 that both
            // keying benchmarks set, inside their tolerances of 20; the subject's red of 180 is
            // far from the key's 10.
            row[x] = subject ? qRgb(180, 120 + y % 40, 90) : qRgb(10, 190 + (x + y) % 20, 20);
        }
    }
    return frame;
}

void BM_ComposeKeyed(benchmark::State& state)
{
    const FrameSurface frame = GreenScreenFrame();
    FrameSurface composed;
    composed.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    composed.Image().fill(qRgb(64, 64, 64));
    ChromaKey keying;
    ChromaKeySettings settings;
    settings.enabled = true;
    // Red sits in the low byte, unlike in qRgb: this is red 10, green 200, blue 20, or 0x14C80A.
    settings.keyColor = 10 | (200 << 8) | (20 << 16);
    settings.positive = 20;
    settings.negative = 20;
    const Rect whole = composed.Rectangle();
    for (auto _ : state)
        benchmark::DoNotOptimize(keying.ComposeKeyed(frame, composed, whole, settings));
    // Items are pixels, 307200 a pass, so the report gives a pixel rate.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ComposeKeyed)->Unit(benchmark::kMillisecond);

// The same with a 640 x 480 JPEG background drawn first, as the pipeline does every frame.
void BM_ComposeKeyedOverBackground(benchmark::State& state)
{
    // Declared first so that the folder, which Qt deletes with this object, outlasts the timed
    // loop that composes from the picture in it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("background.jpg"));
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(qRgb(30, 60, 200));
    if (!picture.save(path, "JPEG")) {
        state.SkipWithError("cannot write the background picture");
        return;
    }
    const FrameSurface frame = GreenScreenFrame();
    FrameSurface composed;
    composed.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    ChromaKey keying;
    ChromaKeySettings settings;
    settings.enabled = true;
    settings.backgroundEnabled = true;
    settings.backgroundImage = path.toStdString();
    settings.keyColor = 10 | (200 << 8) | (20 << 16);
    settings.positive = 20;
    settings.negative = 20;
    const Rect whole = composed.Rectangle();
    for (auto _ : state)
        benchmark::DoNotOptimize(keying.ComposeKeyed(frame, composed, whole, settings));
}
BENCHMARK(BM_ComposeKeyedOverBackground)->Unit(benchmark::kMillisecond);

void BM_MotionMeasure(benchmark::State& state)
{
    const FrameSurface a = GreenScreenFrame();
    FrameSurface b = GreenScreenFrame();
    b.Image().fill(qRgb(90, 90, 90));
    MotionGrid grid;
    MotionMeasures measures;
    // An untimed first measurement of a; with flip false the loop then starts on b, so each timed
    // call gets a different picture from the call before it.
    grid.Measure(a.Image(), a.Rectangle(), measures);
    bool flip = false;
    for (auto _ : state) {
        const FrameSurface& frame = flip ? a : b;
        flip = !flip;
        benchmark::DoNotOptimize(grid.Measure(frame.Image(), frame.Rectangle(), measures));
    }
}
BENCHMARK(BM_MotionMeasure)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stillwave
