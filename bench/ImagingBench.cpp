// JPEG encoding of a camera-sized frame at the default quality 52: through Picture::Encode, and
// straight through libjpeg-turbo with the same settings, so the cost of our layer shows. The
// "Overhead" benchmark times both paths in turn within one loop (thread CPU time) and reports
// the difference in percent of the direct encode. "VersusTjbench" runs libjpeg-turbo's own
// tjbench (same frame, same quality, 4:2:0, BGRX input, compression only) and reports our
// encode's time as a ratio of its figure.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>
#include <string>

#include <jpeglib.h>

#include "CameraFrame.h"
#include "imaging/Picture.h"

extern char** environ;

namespace {

using stillwave::ImageType;
using stillwave::Picture;
using stillwave::bench::CameraFrame;

constexpr int kQuality = 52;

// The direct encode: rows of the same QImage handed to libjpeg-turbo as BGRX, into its own
// memory destination.
std::size_t EncodeDirect(const QImage& frame)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(frame.width());
    cinfo.image_height = static_cast<JDIMENSION>(frame.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        JSAMPROW row = const_cast<JSAMPROW>(frame.constScanLine(y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return size;
}

std::size_t EncodePicture(Picture& picture)
{
    std::string out;
    if (!picture.Encode(ImageType::Jpeg, out))
        std::abort();
    return out.size();
}

// The frame of the size the benchmark's arguments give.
QImage FrameOf(const benchmark::State& state)
{
    return CameraFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

Picture PictureOf(const QImage& frame)
{
    Picture picture(frame);
    picture.SetJpegQuality(kQuality);
    return picture;
}

void BM_PictureEncodeJpeg(benchmark::State& state)
{
    const QImage frame = FrameOf(state);
    Picture picture = PictureOf(frame);
    std::size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = EncodePicture(picture));
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

void BM_LibjpegEncodeDirect(benchmark::State& state)
{
    const QImage frame = FrameOf(state);
    std::size_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = EncodeDirect(frame));
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

// CPU time of this thread: other work on a shared machine does not count against either side.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_PictureEncodeJpegOverhead(benchmark::State& state)
{
    const QImage frame = FrameOf(state);
    Picture picture = PictureOf(frame);
    double ours = 0, direct = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Taking turns at going first keeps caches from favouring either side.
        for (int turn = 0; turn < 2; ++turn) {
            const double start = ThreadSeconds();
            if ((turn == 0) == oursFirst) {
                benchmark::DoNotOptimize(EncodePicture(picture));
                ours += ThreadSeconds() - start;
            } else {
                benchmark::DoNotOptimize(EncodeDirect(frame));
                direct += ThreadSeconds() - start;
            }
        }
        oursFirst = !oursFirst;
    }
    state.counters["overhead_percent"] = 100.0 * (ours / direct - 1.0);
}

// tjbench's compression time of the frame in milliseconds, or 0 when it cannot be had.
double TjbenchMs(const QImage& frame)
{
    char folder[] = "/tmp/stillwave-tjbench-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 0;
    const std::string dir = folder, bmp = dir + "/frame.bmp", out = dir + "/out.txt";
    Picture(frame).Save(bmp, ImageType::Bmp);
    const std::string quality = std::to_string(kQuality);
    std::vector<std::string> words{"/usr/bin/tjbench", bmp, quality, "-bgrx", "-subsamp", "420",
                                   "-componly", "-nowrite", "-quiet", "-benchtime", "2",
                                   "-warmup", "0.5"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int status = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // The last line: format, subsampling, quality, width, height, Mpixels/s, ratio, ...
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    std::remove(bmp.c_str());
    std::remove(out.c_str());
    ::rmdir(folder);
    std::istringstream fields(last);
    std::string format, tag, subsampling;
    int q = 0, width = 0, height = 0;
    double megapixelsPerSecond = 0;
    fields >> format >> tag >> subsampling >> q >> width >> height >> megapixelsPerSecond;
    if (status != 0 || megapixelsPerSecond <= 0)
        return 0;
    return 1e-3 * width * height / megapixelsPerSecond;
}

void BM_PictureEncodeJpegVersusTjbench(benchmark::State& state)
{
    const QImage frame = FrameOf(state);
    const double tjbench = TjbenchMs(frame);
    if (tjbench <= 0)
        return state.SkipWithError("tjbench did not run");
    Picture picture = PictureOf(frame);
    double ours = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(EncodePicture(picture));
        ours += ThreadSeconds() - start;
    }
    const double oursMs = 1000.0 * ours / static_cast<double>(state.iterations());
    state.counters["tjbench_ms"] = tjbench;
    state.counters["ours_ms"] = oursMs;
    state.counters["ratio"] = oursMs / tjbench;
}

BENCHMARK(BM_PictureEncodeJpeg)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncodeDirect)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureEncodeJpegOverhead)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureEncodeJpegVersusTjbench)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMillisecond);

}  // namespace
