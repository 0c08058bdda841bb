// What the effects editor's refresh costs after a change, for each effect of the catalogue with
// its default parameters on a 640 x 480 picture, forced composition included:
//  - a picture overlay's target: its prepared picture dropped, so the composition loads the
//    file again and runs the element's chain over it;
//  - the live video's target: a new Test Pattern frame through the live chain.
// The goal is under 33 ms each (one frame at 30 frames a second). Argument: the effect type.
// "faults" is the minor page faults per refresh (getrusage): in the steady state a refresh
// should touch only memory it had already, so it stays near zero.
#include "app/EffectsTargets.h"
#include "capture/CaptureController.h"
#include "capture/DeviceList.h"
#include "compose/FramePipeline.h"
#include "compose/MotionDetector.h"
#include "config/ConfigTree.h"
#include "effects/EffectChain.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "platform/HeapTuning.h"
#include "platform/UserStore.h"
#include "CameraFrame.h"
#include "TypicalOverlay.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/resource.h>

namespace stillwave {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string WriteLargePicture(const QTemporaryDir& dir)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 3 + y) % 256));
    const std::string path = dir.filePath(QStringLiteral("picture.png")).toStdString();
    Picture(image).Save(path, ImageType::Png);
    return path;
}

struct Fixture {
    Fixture()
    {
        KeepFrameMemory();  // as the program does at start-up
        bench::EnsureGuiApplication();
        // The event log reads the per-user store; keep it away from the user's own.
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        store = std::make_unique<UserStore>();
        log = std::make_unique<EventLog>(*store);
        // The Test Pattern alone (640 x 480 by default), whatever cameras the machine has.
        capture = std::make_unique<CaptureController>(
            tree, *log,
            std::make_unique<DeviceList>([](int) { return std::unique_ptr<CaptureDevice>(); }));
        pipeline = std::make_unique<FramePipeline>(tree, capture->CapturedFrame(), motion,
                                                   FramePipeline::Hooks{});
        QObject::connect(capture.get(), &CaptureController::FrameArrived,
                         [this](quint32 count) { pipeline->OnFrameArrived(count); });
        capture->Connect(0);
        pipeline->WindowCreated(kWidth, kHeight);
        pipeline->SetOverlays(&overlays, bench::FixedClock());
    }

    OverlayElement& AddPicture()
    {
        OverlayElement& element = *overlays.Add();
        element.Type = static_cast<std::uint32_t>(ElementType::Picture);
        element.rect = Rect{0, 0, kWidth, kHeight};
        element.Data.Set(WriteLargePicture(dir));
        return element;
    }

    // What the editor does before adding an effect: "%width" and "%height" from the target.
    static void AddEffect(EffectsTarget& target, EffectType type)
    {
        const QSize size = target.editSize();
        EffectChain& chain = *target.chain();
        chain.Variables().Set("width", size.width());
        chain.Variables().Set("height", size.height());
        chain.AddEffect(type);
    }

    QTemporaryDir dir;
    ConfigTree tree;
    std::unique_ptr<UserStore> store;
    std::unique_ptr<EventLog> log;
    std::unique_ptr<CaptureController> capture;
    MotionDetector motion{tree};
    std::unique_ptr<FramePipeline> pipeline;
    OverlaySet overlays;
};

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Refreshes the target for every iteration and counts the page faults of the whole loop; the
// first refresh, which makes what later ones reuse, is left out.
void RefreshCountingFaults(benchmark::State& state, const EffectsTarget& target)
{
    target.refresh();
    const long before = MinorFaults();
    for (auto _ : state)
        target.refresh();
    state.counters["faults"] = benchmark::Counter(
        static_cast<double>(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}

// One effect of the catalogue, with its defaults for the target's picture, then refreshes.
void RefreshWithEffect(benchmark::State& state, EffectsTarget target)
{
    const auto type = static_cast<EffectType>(state.range(0));
    target.refresh();  // a picture to size "%width" and "%height" by, as in the editor
    Fixture::AddEffect(target, type);
    RefreshCountingFaults(state, target);
    state.SetLabel(EffectName(type));
}

void BM_RefreshPictureOverlay(benchmark::State& state)
{
    Fixture f;
    RefreshWithEffect(state, OverlayElementTarget(f.AddPicture(), f.overlays, *f.capture,
                                                  *f.pipeline));
}
BENCHMARK(BM_RefreshPictureOverlay)
    ->DenseRange(kFirstEffectType, kLastEffectType)
    ->Unit(benchmark::kMillisecond);

void BM_RefreshLiveVideo(benchmark::State& state)
{
    Fixture f;
    RefreshWithEffect(state, LiveVideoTarget(*f.capture, *f.pipeline));
}
BENCHMARK(BM_RefreshLiveVideo)
    ->DenseRange(kFirstEffectType, kLastEffectType)
    ->Unit(benchmark::kMillisecond);

// The same without any effect: what every refresh costs before the effect's own work.
void BM_RefreshWithoutEffects(benchmark::State& state)
{
    Fixture f;
    EffectsTarget target = state.range(0) == 0
                               ? LiveVideoTarget(*f.capture, *f.pipeline)
                               : OverlayElementTarget(f.AddPicture(), f.overlays, *f.capture,
                                                      *f.pipeline);
    RefreshCountingFaults(state, target);
    state.SetLabel(state.range(0) == 0 ? "live video" : "picture overlay");
}
BENCHMARK(BM_RefreshWithoutEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The live chain alone on the captured frame, as each new frame meets it: Median 3, Erode 3 and
// Grayscale, with a camera frame drawn into the captured surface first as the capture session
// does. Arguments: width, height. The goal is one frame time at 30 frames a second.
void BM_LiveChainOnCameraFrame(benchmark::State& state)
{
    KeepFrameMemory();
    bench::EnsureGuiApplication();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const QImage camera = bench::CameraFrame(width, height).convertToFormat(QImage::Format_RGB32);
    ConfigTree tree;
    MotionDetector motion{tree};
    FrameSurface captured;
    captured.EnsureSize(nullptr, 0, 0, width, height);
    FramePipeline pipeline(tree, captured, motion, FramePipeline::Hooks{});
    EffectChain& chain = pipeline.LiveChain();
    chain.AddEffect(kEffectMedian);
    SetParamValue(*chain.AddEffect(kEffectErode), 0, 3);
    chain.AddEffect(kEffectGrayscale);
    SetParamValue(*chain.At(0), 0, 3);
    const auto nextFrame = [&] {
        QPainter(&captured.Image()).drawImage(0, 0, camera);
        pipeline.ApplyFrameChain();
    };
    nextFrame();
    const long before = MinorFaults();
    for (auto _ : state)
        nextFrame();
    state.counters["faults"] = benchmark::Counter(
        static_cast<double>(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LiveChainOnCameraFrame)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stillwave
