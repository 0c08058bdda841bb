// One whole composition of a 640 x 480 frame with chroma keying, motion detection and the
// typical overlay set, and each stage alone. The goal is a whole composition in less than a
// fifth of a frame time at 30 frames a second (6.7 ms).
#include "compose/ChromaKey.h"
#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "overlay/OverlayRenderer.h"
#include "overlay/OverlaySet.h"
#include "TypicalOverlay.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

namespace stillwave {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A camera-like frame: a green screen on the left half, a scene on the right, some noise so
// that keying and motion do real work.
void PaintFrame(FrameSurface& frame, int phase)
{
    frame.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    QImage& image = frame.Image();
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int noise = (x * 7 + y * 13 + phase) % 9;
            row[x] = x < kWidth / 2 ? qRgb(20 + noise, 200 + noise, 30)
                                    : qRgb((x + phase) % 256, y % 256, (x ^ y) % 256);
        }
    }
}

struct Fixture {
    Fixture() : settings(tree), motion(tree), pipeline(tree, captured, motion, {})
    {
        bench::EnsureGuiApplication();
        background = dir.filePath(QStringLiteral("back.png")).toStdString();
        QImage back(kWidth, kHeight, QImage::Format_RGB32);
        back.fill(qRgb(30, 60, 160));
        back.save(QString::fromStdString(background));
        settings.SetNumber(SettingId::CKEnabled, 1);
        settings.SetNumber(SettingId::CKBackgroundEnabled, 1);
        settings.SetText(SettingId::CKBackgroundImage, background);
        settings.SetNumber(SettingId::CKKeyColor, 0x0020C818);  // near the green, 0x00BBGGRR
        settings.SetNumber(SettingId::CKPositive, 40);
        settings.SetNumber(SettingId::CKNegative, 40);
        settings.SetNumber(SettingId::MotionEnabled, 1);
        settings.SetNumber(SettingId::Preview, 1);
        bench::BuildTypicalSet(overlays, bench::WritePicture(dir));
        context = bench::FixedClock();
        pipeline.SetOverlays(&overlays, context);
        pipeline.WindowCreated(kWidth, kHeight);
        PaintFrame(captured, 0);
        pipeline.Compose(true);  // prepares pictures and the background
    }

    QTemporaryDir dir;
    std::string background;
    ConfigTree tree;
    Settings settings;
    FrameSurface captured;
    MotionDetector motion;
    FramePipeline pipeline;
    OverlaySet overlays;
    OverlayDrawContext context;
};

void BM_WholeComposition(benchmark::State& state)
{
    Fixture f;
    int phase = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PaintFrame(f.captured, ++phase);
        state.ResumeTiming();
        f.pipeline.Compose(false);
    }
}
BENCHMARK(BM_WholeComposition)->Unit(benchmark::kMillisecond);

void BM_StageMotion(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.motion.DetectMotion(&f.captured, f.captured.Rectangle()));
}
BENCHMARK(BM_StageMotion)->Unit(benchmark::kMillisecond);

void BM_StageKeying(benchmark::State& state)
{
    Fixture f;
    FrameSurface composed;
    composed.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    const ChromaKeySettings keying = ChromaKeySettings::Read(f.settings);
    const Rect rect{0, 0, kWidth, kHeight};
    for (auto _ : state)
        benchmark::DoNotOptimize(f.pipeline.Keyer().ComposeKeyed(f.captured, composed, rect, keying));
}
BENCHMARK(BM_StageKeying)->Unit(benchmark::kMillisecond);

void BM_StageOverlays(benchmark::State& state)
{
    Fixture f;
    FrameSurface composed;
    composed.EnsureSize(nullptr, 0, 0, kWidth, kHeight);
    const Rect rect{0, 0, kWidth, kHeight};
    for (auto _ : state)
        DrawOverlay(f.overlays, composed, rect, true, f.context);
}
BENCHMARK(BM_StageOverlays)->Unit(benchmark::kMillisecond);

// What a publishing worker pays to take its copy of the composed picture.
void BM_ComposedCopy(benchmark::State& state)
{
    Fixture f;
    FrameSurface copy;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.pipeline.CopyComposed(copy));
}
BENCHMARK(BM_ComposedCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stillwave
