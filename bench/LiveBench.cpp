// The live view server's cost per viewer: a 640 x 480 stream at 10 frames a second to 0, 1, 10
// and 100 viewers on loopback, beside the stream server of Debian's `motion` fed the same
// picture (ffmpeg's testsrc2 as an MJPEG camera). Viewers are threads of this process that read
// and count parts; their own CPU time is taken off ours. Motion runs as a child with its own
// configuration on free ports; its CPU time comes from /proc.
//
//   live_bench --benchmark_filter=Live     our server only
//   live_bench --benchmark_filter=Motion   motion only (skipped when it is not installed)
#include "CameraFrame.h"
#include "platform/Subprocess.h"
#include "serve/LiveServer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUpMs = 1500;
constexpr int kMeasureMs = 6000;
constexpr int kFps = 10;

std::uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, in seconds.
double ChildCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One viewer: reads the stream and counts its boundaries, as cheaply as it can.
class Viewer {
public:
    Viewer(std::uint16_t port, std::string path) : port_(port), path_(std::move(path)) {}
    void Start() { thread_ = std::thread([this] { Run(); }); }
    void Stop()
    {
        Ask();
        if (thread_.joinable())
            thread_.join();
    }
    void Ask() { stop_ = true; }  // to end without waiting for it
    std::uint64_t Parts() const { return parts_; }
    double CpuSeconds() const { return cpu_; }

private:
    void Run()
    {
        const double start = ThreadCpuSeconds();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "GET " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            std::string boundary;
            std::string head;
            std::vector<char> buffer(1 << 16);
            std::string tail;  // the end of the last read, for a boundary cut in two
            while (!stop_) {
                pollfd wanted{fd, POLLIN, 0};
                if (::poll(&wanted, 1, 200) <= 0)
                    continue;
                const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                std::string chunk = tail + std::string(buffer.data(), static_cast<std::size_t>(got));
                if (boundary.empty()) {
                    head += chunk;
                    const std::size_t at = head.find("boundary=");
                    const std::size_t end = head.find("\r\n", at);
                    if (at == std::string::npos || end == std::string::npos)
                        continue;
                    boundary = "--" + head.substr(at + 9, end - at - 9);
                    chunk = head.substr(end);
                }
                for (std::size_t at = chunk.find(boundary); at != std::string::npos;
                     at = chunk.find(boundary, at + boundary.size()))
                    ++parts_;
                tail = chunk.size() > boundary.size() ? chunk.substr(chunk.size() - boundary.size() + 1)
                                                      : chunk;
                // A boundary wholly inside the kept tail was counted already.
                if (tail.find(boundary) != std::string::npos)
                    tail.clear();
            }
        }
        ::close(fd);
        cpu_ = ThreadCpuSeconds() - start;
    }

    const std::uint16_t port_;
    const std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> parts_{0};
    double cpu_ = 0;
    std::thread thread_;
};

struct Measured {
    double serverCpu = 0;  // seconds over the measuring time
    std::uint64_t parts = 0;
};

// `cpu` tells the server's CPU seconds so far. Viewers start, warm up, then are measured.
template <typename Cpu>
Measured RunViewers(std::uint16_t port, const std::string& path, int viewers, Cpu cpu)
{
    std::vector<std::unique_ptr<Viewer>> all;
    for (int i = 0; i < viewers; ++i) {
        all.push_back(std::make_unique<Viewer>(port, path));
        all.back()->Start();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpMs));
    std::uint64_t partsBefore = 0;
    for (const auto& viewer : all)
        partsBefore += viewer->Parts();
    const double cpuBefore = cpu();
    std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
    const double cpuAfter = cpu();
    Measured measured;
    for (const auto& viewer : all)
        measured.parts += viewer->Parts();
    measured.parts -= partsBefore;
    measured.serverCpu = cpuAfter - cpuBefore;
    for (auto& viewer : all)
        viewer->Ask();
    for (auto& viewer : all)
        viewer->Stop();
    return measured;
}

void Report(benchmark::State& state, const Measured& measured, int viewers)
{
    const double seconds = kMeasureMs / 1000.0;
    state.counters["viewers"] = viewers;
    state.counters["cpu_pct"] = 100.0 * measured.serverCpu / seconds;
    state.counters["fps_per_viewer"] = viewers ? measured.parts / seconds / viewers : 0;
    state.counters["us_per_viewer_frame"] =
        measured.parts ? 1e6 * measured.serverCpu / static_cast<double>(measured.parts) : 0;
}

// The same 640 x 480 pictures motion gets: ffmpeg's testsrc2, made once into files.
const std::vector<QImage>& TestPictures()
{
    static const std::vector<QImage> pictures = [] {
        std::vector<QImage> loaded;
        const fs::path dir = fs::temp_directory_path() / ("live-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const Subprocess::Result made = Subprocess::Run(
            "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=10",
                       "-frames:v", "30", (dir / "f%02d.png").string()},
            {}, 60000);
        for (int i = 1; i <= 30 && made.finished; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.png", i);
            QImage image(QString::fromStdString((dir / name).string()));
            if (!image.isNull())
                loaded.push_back(image.convertToFormat(QImage::Format_RGB32));
        }
        fs::remove_all(dir);
        return loaded;
    }();
    return pictures;
}

// A camera-like picture (gradients with sensor noise, which compress as a webcam's do) with a
// square moving over it, so each picture differs.
const std::vector<QImage>& CameraPictures()
{
    static const std::vector<QImage> pictures = [] {
        std::vector<QImage> made;
        const QImage base = bench::CameraFrame(640, 480).convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < 30; ++i) {
            QImage picture = base;
            QPainter painter(&picture);
            painter.fillRect(20 * i, 200, 40, 40, Qt::white);
            made.push_back(picture);
        }
        return made;
    }();
    return pictures;
}

// range(0): viewers; range(1): 0 for ffmpeg's testsrc2 (what motion gets), 1 for camera-like.
void BM_LiveServer(benchmark::State& state)
{
    const int viewers = static_cast<int>(state.range(0));
    const std::vector<QImage>& pictures = state.range(1) ? CameraPictures() : TestPictures();
    if (pictures.empty()) {
        state.SkipWithError("ffmpeg made no test pictures");
        return;
    }
    for (auto _ : state) {
        std::atomic<std::size_t> shown{0};
        LiveServer::Options options;
        options.port = 0;
        options.maxFps = kFps;
        options.maxViewers = 200;
        LiveServer::Hooks hooks;
        hooks.picture = [&] { return pictures[shown.load() % pictures.size()]; };
        LiveServer server(options, hooks);
        std::string problem;
        if (!server.Start(&problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
        // The frame pipeline's side: a new picture ten times a second.
        std::atomic<bool> feeding{true};
        // It only says so, which costs next to nothing; the picture is copied by the server.
        std::thread feeder([&] {
            auto next = Clock::now();
            while (feeding) {
                ++shown;
                server.PictureChanged();
                next += std::chrono::milliseconds(1000 / kFps);
                std::this_thread::sleep_until(next);
            }
        });
        // Our viewers are threads here: what they spend is taken off the process's time.
        Measured measured;
        {
            std::vector<std::unique_ptr<Viewer>> all;
            for (int i = 0; i < viewers; ++i) {
                all.push_back(std::make_unique<Viewer>(server.Port(), "/stream.mjpg"));
                all.back()->Start();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kWarmUpMs));
            std::uint64_t partsBefore = 0;
            for (const auto& viewer : all)
                partsBefore += viewer->Parts();
            // Viewer CPU before the window cannot be read from another thread; the window is
            // measured as the whole run of each viewer scaled by its share of the time.
            const double before = ProcessCpuSeconds();
            const auto started = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(kMeasureMs));
            const double after = ProcessCpuSeconds();
            const double window = std::chrono::duration<double>(Clock::now() - started).count();
            for (const auto& viewer : all)
                measured.parts += viewer->Parts();
            measured.parts -= partsBefore;
            double viewersCpu = 0;
            const auto stopping = Clock::now();
            for (auto& viewer : all)
                viewer->Ask();
            for (auto& viewer : all) {
                viewer->Stop();
                viewersCpu += viewer->CpuSeconds();
            }
            const double run = kWarmUpMs / 1000.0 + window +
                               std::chrono::duration<double>(Clock::now() - stopping).count();
            measured.serverCpu = (after - before) - viewersCpu * (window / run);
        }
        feeding = false;
        feeder.join();
        Report(state, measured, viewers);
        state.counters["encodes"] = static_cast<double>(server.Frames().EncodeCount());
    }
}

void BM_Motion(benchmark::State& state)
{
    const int viewers = static_cast<int>(state.range(0));
    if (!fs::exists("/usr/bin/motion") || !fs::exists("/usr/bin/ffmpeg")) {
        state.SkipWithError("motion or ffmpeg is not installed");
        return;
    }
    for (auto _ : state) {
        const fs::path dir = fs::temp_directory_path() / ("motion-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const std::uint16_t cameraPort = FreePort();
        const std::uint16_t streamPort = FreePort();
        Subprocess::Options quiet;
        quiet.stdoutPath = (dir / "ffmpeg.log").string();
        quiet.stderrPath = (dir / "ffmpeg.log").string();
        // motion's camera reader connects more than once, and ffmpeg serves one client per
        // run: the camera is ffmpeg again and again, the running one ended with the shell.
        const std::string cameraUrl = "http://127.0.0.1:" + std::to_string(cameraPort) + "/cam.mjpg";
        Subprocess camera(
            "/bin/sh",
            {"-c", "trap 'kill $child 2>/dev/null; exit 0' TERM; while :; do /usr/bin/ffmpeg -v "
                   "error -re -f lavfi -i testsrc2=size=640x480:rate=10 -q:v 5 -f mpjpeg "
                   "-listen 1 " + cameraUrl + " & child=$!; wait $child; done"},
            quiet);
        std::ofstream(dir / "motion.conf")
            << "daemon off\nsetup_mode off\nlog_level 4\n"
            << "log_file " << (dir / "motion.log").string() << "\n"
            << "pid_file " << (dir / "motion.pid").string() << "\n"
            << "target_dir " << dir.string() << "\n"
            << "netcam_url " << cameraUrl << "\n"
            << "width 640\nheight 480\nframerate 10\n"
            << "picture_output off\nmovie_output off\nemulate_motion off\n"
            << "webcontrol_port 0\n"
            << "stream_port " << streamPort << "\nstream_localhost on\nstream_maxrate 10\n"
            << "stream_quality 75\nstream_motion off\nstream_auth_method 0\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // ffmpeg listening
        Subprocess::Options motionOutput;
        motionOutput.stdoutPath = (dir / "motion.out").string();
        motionOutput.stderrPath = (dir / "motion.out").string();
        Subprocess motion("/usr/bin/motion", {"-n", "-c", (dir / "motion.conf").string()},
                          motionOutput);
        std::this_thread::sleep_for(std::chrono::milliseconds(5000));  // camera connected
        const pid_t pid = motion.Pid();
        const Measured measured = RunViewers(streamPort, "/", viewers,
                                             [pid] { return ChildCpuSeconds(pid); });
        Report(state, measured, viewers);
        camera.Stop();
        motion.Stop();
        fs::remove_all(dir);
    }
}

BENCHMARK(BM_LiveServer)
    ->ArgsProduct({{0, 1, 10, 100}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_Motion)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace stillwave
