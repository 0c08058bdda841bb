#include "frame/DibImage.h"
#include "frame/FrameSurface.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace stillwave {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint32_t kKeyGreen = 0x00FF00;  // 0x00BBGGRR

// A camera-like frame: a gradient with a green screen over its left half.
FrameSurface MakeFrame()
{
    FrameSurface frame;
    frame.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.Image().scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = x < kWidth / 2 ? qRgb(3, 250, 4) : qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF);
    }
    return frame;
}

void BM_BuildMask(benchmark::State& state)
{
    const FrameSurface frame = MakeFrame();
    DibImage image;
    image.CreateFromSurface(frame);
    image.SetTransparent(true);
    image.SetKeyColor(kKeyGreen);
    image.SetPositiveTolerance(10);
    image.SetNegativeTolerance(10);
    for (auto _ : state) {
        // The frame as source keeps the key test the same on every pass.
        benchmark::DoNotOptimize(image.BuildMask(nullptr, &frame.Image()));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BuildMask);

// The chroma key's per-frame work: a fresh copy of the frame, its mask, and the keyed draw.
void BM_KeyFrame(benchmark::State& state)
{
    const FrameSurface frame = MakeFrame();
    FrameSurface target = MakeFrame();
    for (auto _ : state) {
        DibImage image;
        image.SetTransparent(true);
        image.SetKeyColor(kKeyGreen);
        image.CreateFromSurface(frame);
        benchmark::DoNotOptimize(image.Draw(target, nullptr, false));
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_KeyFrame);

// Argument: 1 for a transparent image, 0 for an opaque one.
void BM_DrawTranslucent(benchmark::State& state)
{
    const FrameSurface frame = MakeFrame();
    FrameSurface target = MakeFrame();
    DibImage image;
    image.SetTransparent(state.range(0) != 0);
    image.SetKeyColor(kKeyGreen);
    image.CreateFromSurface(frame);
    const Rect rect{0, 0, kWidth, kHeight};
    for (auto _ : state)
        benchmark::DoNotOptimize(image.DrawTranslucent(target, rect, 3000, false));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DrawTranslucent)->Arg(0)->Arg(1);

}  // namespace
}  // namespace stillwave
