#include "capture/TestPatternDevice.h"

#include <benchmark/benchmark.h>

#include <QImage>

namespace stillwave {
namespace {

// The Test Pattern stands in for a camera at preview rate: a grab must stay well under 16 ms
// (60 frames per second) at every size it offers.
void BM_TestPatternGrab(benchmark::State& state)
{
    TestPatternDevice device;
    device.Open();
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const auto height = static_cast<std::uint32_t>(state.range(1));
    device.SetFormat(DeviceFormat{width, height, TestPatternDevice::kFourcc, {}});
    device.SetControl(TestPatternDevice::kPatternControl,
                      static_cast<std::int32_t>(state.range(2)));
    QImage frame;
    for (auto _ : state) {
        device.GrabFrame(frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_TestPatternGrab)
    ->Args({320, 240, TestPatternDevice::kColourBars})
    ->Args({640, 480, TestPatternDevice::kColourBars})
    ->Args({640, 480, TestPatternDevice::kGradient})
    ->Args({640, 480, TestPatternDevice::kCheckerboard})
    ->Args({1280, 720, TestPatternDevice::kColourBars})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stillwave
