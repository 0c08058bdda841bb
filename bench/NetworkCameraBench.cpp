// CPU per frame of a 1280 x 720 H.264 RTSP camera at 25 fps, received, decoded and composed as
// the program does it (capture session, frame flow, no window), beside ffmpeg's command line
// decoding the same stream on the same core, and beside the composition alone. With
// STILLWAVE_SOAK_MINUTES set, a soak follows: the camera restarted every minute, the resident
// memory sampled after each return.
//
//   taskset is not needed: the benchmark pins itself, and ffmpeg, to STILLWAVE_BENCH_CORE (2),
//   after starting the camera server, which runs on the other cores.
#include "app/FrameFlow.h"
#include "capture/CaptureController.h"
#include "capture/NetworkCameraSettings.h"
#include "compose/FramePipeline.h"
#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "platform/UserStore.h"
#include "capture/CameraServer.h"
#include "support/Waiting.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

extern char** environ;

namespace stillwave {
namespace {

constexpr int kSeconds = 20;
constexpr int kFps = 25;

std::unique_ptr<test::CameraServer> g_camera;
std::string g_port;
int g_core = 2;

void StartCamera()
{
    std::vector<std::string> args{"--size", "1280x720", "--fps", std::to_string(kFps)};
    if (!g_port.empty())
        args.insert(args.end(), {"--port", g_port});
    g_camera = std::make_unique<test::CameraServer>("rtsp", args);
    g_port = std::to_string(g_camera->Port());
}

double CpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// The program's own event loop for `ms`: the tests' polling waits would add their own wake-ups
// to what is measured.
void RunEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The program's side: a profile with the camera, the capture controller and the frame flow
// composing without a window, previewing at the camera's rate.
struct Program {
    ConfigTree tree;
    UserStore store;
    EventLog log{store};
    OverlaySet overlays;
    std::unique_ptr<CaptureController> capture;
    std::unique_ptr<FrameFlow> flow;

    Program()
    {
        NetworkCameraSettings camera;
        camera.name = "Bench";
        camera.url = g_camera->Url();
        NetworkCameraSettings::WriteAll(tree, {camera});
        Settings settings(tree);
        settings.SetNumber(SettingId::PreviewFrameRate, kFps);
        capture = std::make_unique<CaptureController>(
            tree, log, std::make_unique<DeviceList>([](int) { return nullptr; }));
        flow = std::make_unique<FrameFlow>(tree, *capture, overlays, &log);
        flow->ComposeWithoutWindow();
        capture->Connect(1);
        capture->SetPreviewMode(1);
    }
    std::uint32_t Frames() const { return capture->Session().FrameCount(); }
};

void BM_RtspReceiveDecodeCompose(benchmark::State& state)
{
    for (auto _ : state) {
        Program program;
        test::ProcessEventsUntil([&] { return program.Frames() > 10; }, 20000);
        const std::uint32_t frames = program.Frames();
        const double cpu = OwnCpuSeconds();
        RunEventLoopFor(kSeconds * 1000);
        const double used = OwnCpuSeconds() - cpu;
        const std::uint32_t composed = program.Frames() - frames;
        state.SetIterationTime(kSeconds);
        state.counters["frames"] = composed;
        state.counters["cpu_ms_per_frame"] = composed ? used * 1000 / composed : 0;
        state.counters["cpu_percent_of_core"] = used * 100 / kSeconds;
    }
}
BENCHMARK(BM_RtspReceiveDecodeCompose)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_FfmpegDecodeSameStream(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string core = std::to_string(g_core);
        const std::string seconds = std::to_string(kSeconds);
        const std::string url = g_camera->Url();
        std::vector<std::string> args{"taskset", "-c", core,     "ffmpeg", "-nostdin", "-v",
                                      "error",   "-rtsp_transport", "tcp", "-i",      url,
                                      "-t",      seconds,  "-f",     "null",   "-"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "taskset", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("ffmpeg could not be started");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double used = CpuSeconds(usage);
        const double frames = kSeconds * kFps;
        state.SetIterationTime(kSeconds);
        state.counters["frames"] = frames;
        state.counters["cpu_ms_per_frame"] = used * 1000 / frames;
        state.counters["cpu_percent_of_core"] = used * 100 / kSeconds;
    }
}
BENCHMARK(BM_FfmpegDecodeSameStream)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A camera that always has a new 1280 x 720 picture: what the session and the frame flow cost
// per frame without any decoding.
class StillCamera final : public CaptureDevice {
public:
    StillCamera() : picture_(1280, 720, QImage::Format_RGB32) { picture_.fill(Qt::darkCyan); }
    std::string Name() const override { return "Still"; }
    std::string Version() const override { return "1"; }
    bool Open() override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    std::string FormatBlock() const override { return EncodeVideoFormat({1280, 720, 0}); }
    bool SetFormatBlock(std::string_view) override { return false; }
    bool GrabFrame(QImage& out) override
    {
        out = picture_;
        return true;
    }
    std::vector<DeviceControl> Controls() const override { return {}; }
    bool SetControl(std::uint32_t, std::int32_t) override { return false; }
    std::vector<DeviceFormat> Formats() const override { return {}; }
    bool SetFormat(const DeviceFormat&) override { return false; }

private:
    QImage picture_;
};

void BM_ComposeOnly1280x720(benchmark::State& state)
{
    ConfigTree tree;
    UserStore store;
    EventLog log(store);
    OverlaySet overlays;
    Settings(tree).SetNumber(SettingId::Preview, 1);
    CaptureController capture(tree, log, std::make_unique<DeviceList>([](int index) {
                                  return index == 0 ? std::make_unique<StillCamera>() : nullptr;
                              }));
    FrameFlow flow(tree, capture, overlays, &log);
    flow.ComposeWithoutWindow();
    capture.Connect(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(capture.GrabFrame());
}
BENCHMARK(BM_ComposeOnly1280x720)->Unit(benchmark::kMillisecond);

void BM_SoakOneReconnectAMinute(benchmark::State& state)
{
    const char* minutesText = std::getenv("STILLWAVE_SOAK_MINUTES");
    if (!minutesText) {
        state.SkipWithError("set STILLWAVE_SOAK_MINUTES to soak");
        return;
    }
    const int minutes = std::atoi(minutesText);
    for (auto _ : state) {
        Program program;
        test::ProcessEventsUntil([&] { return program.Frames() > 10; }, 20000);
        long first = 0;
        long most = 0;
        for (int minute = 0; minute < minutes; ++minute) {
            RunEventLoopFor(55000);
            g_camera->Stop();
            RunEventLoopFor(3000);
            StartCamera();
            const std::uint32_t frames = program.Frames();
            test::ProcessEventsUntil([&] { return program.Frames() > frames + 25; }, 60000);
            const long resident = ResidentKb();
            std::fprintf(stderr, "minute %d: %ld kB resident, %u frames\n", minute + 1, resident,
                         program.Frames());
            if (minute == 0)
                first = resident;
            most = std::max(most, resident);
        }
        state.SetIterationTime(minutes * 60.0);
        state.counters["rss_kb_after_first"] = first;
        state.counters["rss_kb_most"] = most;
        state.counters["lost_logged"] = 0;
        for (const LogRecord& record : program.log.Records())
            if (record.message.rfind("Camera lost", 0) == 0)
                state.counters["lost_logged"] += 1;
    }
}
BENCHMARK(BM_SoakOneReconnectAMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace stillwave

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (const char* core = std::getenv("STILLWAVE_BENCH_CORE"))
        stillwave::g_core = std::atoi(core);
    stillwave::StartCamera();  // before the pinning: the camera's encoder runs elsewhere
    if (!stillwave::g_camera->Started()) {
        std::fprintf(stderr, "no camera: %s\n", stillwave::g_camera->Error().c_str());
        return 1;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(stillwave::g_core, &one);
    sched_setaffinity(0, sizeof one, &one);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stillwave::g_camera.reset();
    return 0;
}
