#include "imaging/ImageOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

namespace {

using namespace stillwave::imageops;

// 640 x 480 frames, made once: a camera-like one (smooth colour ramps with a little sensor noise,
// what the effects see in use) and pure noise, the busiest picture the median can be given.
QImage MakeFrame(int noiseSpan)
{
    QImage image(640, 480, QImage::Format_ARGB32);
    std::mt19937 engine(1);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto channel = [&](int base) {
                return std::uint32_t(std::clamp(base + int(engine() % noiseSpan) - noiseSpan / 2, 0, 255));
            };
            row[x] = 0xFF000000u | channel(x * 255 / 639) << 16 | channel(y * 255 / 479) << 8 |
                     channel((x + y) * 255 / 1118);
        }
    }
    return image;
}

const QImage& Frame()
{
    static const QImage frame = MakeFrame(16);
    return frame;
}

const QImage& NoiseFrame()
{
    static const QImage frame = MakeFrame(512);
    return frame;
}

// The floor: every other benchmark includes this copy of the frame before its operation.
void BM_FrameCopy(benchmark::State& state)
{
    const QImage& frame = Frame();
    QImage work = frame.copy();
    for (auto _ : state) {
        std::memcpy(work.bits(), frame.constBits(), std::size_t(frame.sizeInBytes()));
        benchmark::DoNotOptimize(work.bits());
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

void RunOnFrame(benchmark::State& state, const QImage& frame, const std::function<bool(QImage&)>& op)
{
    QImage work = frame.copy();
    for (auto _ : state) {
        if (work.size() != frame.size())
            work = QImage(frame.size(), QImage::Format_ARGB32);
        std::memcpy(work.bits(), frame.constBits(), std::size_t(frame.sizeInBytes()));
        if (!op(work))
            state.SkipWithError("operation refused");
        benchmark::DoNotOptimize(work.bits());
    }
}

void RunOp(benchmark::State& state, const std::function<bool(QImage&)>& op)
{
    RunOnFrame(state, Frame(), op);
}

#define OP_BENCH(name, call)                                                                   \
    BENCHMARK_CAPTURE(RunOp, name, [](QImage& i) { return call; })->Unit(benchmark::kMillisecond)

OP_BENCH(Mirror, Mirror(i));
OP_BENCH(Flip, Flip(i));
OP_BENCH(Grayscale, Grayscale(i));
OP_BENCH(Rotate90, Rotate(i, 90));
OP_BENCH(Rotate30, Rotate(i, 30));
OP_BENCH(Negative, Negative(i));
OP_BENCH(ResampleHalf, Resample(i, 320, 240));
OP_BENCH(ResampleDouble, Resample(i, 1280, 960));
OP_BENCH(DitherFloydSteinberg, Dither(i, DitherMethod::ErrorDiffusion));
OP_BENCH(DitherOrdered, Dither(i, DitherMethod::Ordered));
OP_BENCH(CropQuarter, Crop(i, 160, 120, 480, 360));
OP_BENCH(Noise, Noise(i, 500));
OP_BENCH(Gamma, Gamma(i, 2.2));
OP_BENCH(Shift, Shift(i, 20, 40, 60));
OP_BENCH(Threshold, Threshold(i, 128));
OP_BENCH(Colorize, Colorize(i, 128, 128));
OP_BENCH(Lighten, Lighten(i, 80, 128));
OP_BENCH(Erode20, Erode(i, 20));
OP_BENCH(Dilate20, Dilate(i, 20));

// The median by kernel (1 is only the copy and the format check) on both frames: its time per
// pixel should neither grow with the kernel nor with how busy the picture is.
void MedianOn(benchmark::State& state, const QImage& (*frame)())
{
    const int kernel = int(state.range(0));
    RunOnFrame(state, frame(), [kernel](QImage& i) { return Median(i, kernel); });
}
BENCHMARK_CAPTURE(MedianOn, Camera, &Frame)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MedianOn, Noise, &NoiseFrame)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
