// Our seventeen picture operations beside OpenCV's closest equivalent, on the same frames, in one
// process, single-threaded. Prints per operation and frame size: our time, the peer's, the ratio
// (ours / peer) and whether both gave the same colour channels.
//
// Run pinned to one core, so both sides see the same caches and clock:
//   taskset -c 2 build/bin/effects_peer_bench            (every operation, both sizes)
//   taskset -c 2 build/bin/effects_peer_bench Erode      (only the rows whose name starts so)
//   taskset -c 2 build/bin/effects_peer_bench --baseline (ours with four pixels per vector, as on
//                                                         a processor without AVX2)
//
// Our operations change the picture in place, so each of our runs starts by copying the frame back
// into the working picture; that copy is timed on its own and taken off our time. The peer reads
// the frame and writes a destination it keeps from run to run. Where OpenCV has no operation
// doing the same, the row's note says which composition of its calls stands in.
#include "imaging/ImageOps.h"
#include "imaging/PixelLanes.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stillwave::imageops;
using Clock = std::chrono::steady_clock;

// Smooth colour ramps with a little sensor noise: what the effects see from a camera.
QImage MakeFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 engine(1);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto channel = [&](int base) {
                return std::uint32_t(std::clamp(base + int(engine() % 16) - 8, 0, 255));
            };
            row[x] = 0xFF000000u | channel(x * 255 / (width - 1)) << 16 |
                     channel(y * 255 / (height - 1)) << 8 |
                     channel((x + y) * 255 / (width + height - 2));
        }
    }
    return image;
}

// The fastest of a few rounds of runs, in milliseconds per run; each round lasts about 40 ms.
double MillisecondsPerRun(const std::function<void()>& run)
{
    run();  // warm the caches and let any one-time set-up happen
    int runs = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            run();
        if (Clock::now() - start > std::chrono::milliseconds(40) || runs >= (1 << 20))
            break;
        runs *= 2;
    }
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i)
            run();
        const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
        best = std::min(best, spent.count() / runs);
    }
    return best;
}

struct Row {
    const char* name;
    std::function<bool(QImage&)> ours;
    // Reads src (CV_8UC4, B G R A in memory like our pictures), writes dst.
    std::function<void(const cv::Mat& src, cv::Mat& dst)> peer;
    const char* note;
    bool comparable;  // the peer computes the same colour channels
};

std::vector<Row> Rows()
{
    const auto lut4 = [](const std::function<int(int)>& f) {
        cv::Mat table(1, 256, CV_8UC4);
        for (int c = 0; c < 256; ++c) {
            const auto v = std::uint8_t(std::clamp(f(c), 0, 255));
            table.at<cv::Vec4b>(0, c) = cv::Vec4b(v, v, v, std::uint8_t(c));
        }
        return table;
    };
    static const cv::Mat gammaTable = lut4([](int c) {
        return int(std::lround(255.0 * std::pow(c / 255.0, 1.0 / 2.2)));
    });
    static const cv::Mat lightenTable = lut4([](int c) {
        return int(std::lround((c - 128) * 150 / 128.0)) + 128 + 80;
    });
    const auto square = [](int k) { return cv::Mat::ones(k, k, CV_8U); };
    const auto gray = [](const cv::Mat& src, cv::Mat& dst) {
        cv::cvtColor(src, dst, cv::COLOR_BGRA2GRAY);
    };
    return {
        {"Mirror", [](QImage& i) { return Mirror(i); },
         [](const cv::Mat& s, cv::Mat& d) { cv::flip(s, d, 1); }, "flip(1)", true},
        {"Flip", [](QImage& i) { return Flip(i); },
         [](const cv::Mat& s, cv::Mat& d) { cv::flip(s, d, 0); }, "flip(0)", true},
        {"Grayscale", [](QImage& i) { return Grayscale(i); },
         [gray](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat g;
             gray(s, g);
             cv::cvtColor(g, d, cv::COLOR_GRAY2BGRA);
         },
         "cvtColor BGRA2GRAY, GRAY2BGRA (other rounding, alpha 255)", false},
        {"Grayscale 1ch", [](QImage& i) { return Grayscale(i); }, gray,
         "cvtColor BGRA2GRAY alone (writes one channel)", false},
        {"Rotate 90", [](QImage& i) { return Rotate(i, 90); },
         [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_CLOCKWISE); },
         "rotate", true},
        {"Rotate 30",
         [](QImage& i) { return Rotate(i, 30); },
         [](const cv::Mat& s, cv::Mat& d) {
             const double a = 30 * M_PI / 180, c = std::cos(a), n = std::sin(a);
             const int w = int(std::ceil(s.cols * c + s.rows * n - 1e-9));
             const int h = int(std::ceil(s.cols * n + s.rows * c - 1e-9));
             cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(s.cols / 2.f, s.rows / 2.f), -30, 1);
             m.at<double>(0, 2) += (w - s.cols) / 2.0;
             m.at<double>(1, 2) += (h - s.rows) / 2.0;
             cv::warpAffine(s, d, m, cv::Size(w, h), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
         },
         "warpAffine nearest to the bounding box", false},
        {"Negative", [](QImage& i) { return Negative(i); },
         [](const cv::Mat& s, cv::Mat& d) { cv::bitwise_not(s, d); },
         "bitwise_not (alpha inverted too)", true},
        {"Resample 1:1", [](QImage& i) { return Resample(i, i.width(), i.height()); },
         [](const cv::Mat& s, cv::Mat& d) { cv::resize(s, d, s.size(), 0, 0, cv::INTER_NEAREST); },
         "resize nearest, same size", true},
        {"Resample 1/2", [](QImage& i) { return Resample(i, i.width() / 2, i.height() / 2); },
         [](const cv::Mat& s, cv::Mat& d) {
             cv::resize(s, d, s.size() / 2, 0, 0, cv::INTER_NEAREST);
         },
         "resize nearest", false},
        {"Resample 2x", [](QImage& i) { return Resample(i, i.width() * 2, i.height() * 2); },
         [](const cv::Mat& s, cv::Mat& d) {
             cv::resize(s, d, s.size() * 2, 0, 0, cv::INTER_NEAREST);
         },
         "resize nearest", false},
        {"Dither Floyd", [](QImage& i) { return Dither(i, DitherMethod::ErrorDiffusion); },
         [gray](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat g;
             gray(s, g);
             cv::threshold(g, g, 127, 255, cv::THRESH_BINARY);
             cv::cvtColor(g, d, cv::COLOR_GRAY2BGRA);
         },
         "none; cvtColor GRAY, threshold, GRAY2BGRA", false},
        {"Dither ordered", [](QImage& i) { return Dither(i, DitherMethod::Ordered); },
         [gray](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat bayer;
             if (bayer.size() != s.size()) {
                 static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
                 bayer.create(s.size(), CV_8U);
                 for (int y = 0; y < s.rows; ++y)
                     for (int x = 0; x < s.cols; ++x)
                         bayer.at<std::uint8_t>(y, x) = std::uint8_t((2 * m[y & 3][x & 3] + 1) * 8 - 1);
             }
             static cv::Mat g;
             gray(s, g);
             cv::compare(g, bayer, g, cv::CMP_GT);
             cv::cvtColor(g, d, cv::COLOR_GRAY2BGRA);
         },
         "none; cvtColor GRAY, compare with a tiled matrix, GRAY2BGRA", false},
        {"Crop full", [](QImage& i) { return Crop(i, 0, 0, i.width(), i.height()); },
         [](const cv::Mat& s, cv::Mat& d) { s(cv::Rect(0, 0, s.cols, s.rows)).copyTo(d); },
         "copyTo of the whole rectangle", true},
        {"Crop quarter",
         [](QImage& i) { return Crop(i, i.width() / 4, i.height() / 4, i.width() * 3 / 4, i.height() * 3 / 4); },
         [](const cv::Mat& s, cv::Mat& d) {
             s(cv::Rect(s.cols / 4, s.rows / 4, s.cols / 2, s.rows / 2)).copyTo(d);
         },
         "copyTo of a roi", true},
        {"Noise 100", [](QImage& i) { return Noise(i, 100); },
         [](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat n;
             n.create(s.size(), CV_8UC4);
             cv::randu(n, 0, 100);
             cv::add(s, n, d);
         },
         "none; randu + add (noise per channel)", false},
        {"Median 3", [](QImage& i) { return Median(i, 3); },
         [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 3); }, "medianBlur 3", true},
        {"Median 8", [](QImage& i) { return Median(i, 8); },
         [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 9); },
         "medianBlur 9 (odd sizes only)", false},
        {"Gamma 2.2", [](QImage& i) { return Gamma(i, 2.2); },
         [](const cv::Mat& s, cv::Mat& d) { cv::LUT(s, gammaTable, d); }, "LUT", true},
        {"Shift", [](QImage& i) { return Shift(i, 20, -40, 60); },
         [](const cv::Mat& s, cv::Mat& d) { cv::add(s, cv::Scalar(60, -40, 20, 0), d); },
         "add a scalar, saturated", true},
        {"Thresh-hold", [](QImage& i) { return Threshold(i, 128); },
         [gray](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat g;
             gray(s, g);
             cv::threshold(g, g, 127, 255, cv::THRESH_BINARY);
             cv::cvtColor(g, d, cv::COLOR_GRAY2BGRA);
         },
         "cvtColor GRAY, threshold, GRAY2BGRA", false},
        {"Thresh-hold 1ch", [](QImage& i) { return Threshold(i, 128); },
         [gray](const cv::Mat& s, cv::Mat& d) {
             gray(s, d);
             cv::threshold(d, d, 127, 255, cv::THRESH_BINARY);
         },
         "cvtColor GRAY + threshold alone (one channel)", false},
        {"Colorize", [](QImage& i) { return Colorize(i, 128, 128); },
         [](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat bgr, hls;
             cv::cvtColor(s, bgr, cv::COLOR_BGRA2BGR);
             cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS_FULL);
             hls.forEach<cv::Vec3b>([](cv::Vec3b& p, const int*) { p[0] = 128, p[2] = 128; });
             cv::cvtColor(hls, d, cv::COLOR_HLS2BGR_FULL);
         },
         "none; cvtColor to HLS, set H and S, back", false},
        {"Lighten", [](QImage& i) { return Lighten(i, 80, 150); },
         [](const cv::Mat& s, cv::Mat& d) { cv::LUT(s, lightenTable, d); }, "LUT", true},
        {"Lighten scale", [](QImage& i) { return Lighten(i, 80, 150); },
         [](const cv::Mat& s, cv::Mat& d) { s.convertTo(d, CV_8U, 150 / 128.0, 80 + 128 - 150.0); },
         "convertTo with scale and offset (other rounding, alpha too)", false},
        {"Erode 3", [](QImage& i) { return Erode(i, 3); },
         [square](const cv::Mat& s, cv::Mat& d) { cv::erode(s, d, square(3)); }, "erode 3x3", true},
        {"Erode 20", [](QImage& i) { return Erode(i, 20); },
         [square](const cv::Mat& s, cv::Mat& d) { cv::erode(s, d, square(20)); }, "erode 20x20", true},
        {"Dilate 3", [](QImage& i) { return Dilate(i, 3); },
         [square](const cv::Mat& s, cv::Mat& d) { cv::dilate(s, d, square(3)); }, "dilate 3x3", true},
        {"Dilate 20", [](QImage& i) { return Dilate(i, 20); },
         [square](const cv::Mat& s, cv::Mat& d) { cv::dilate(s, d, square(20)); }, "dilate 20x20", true},
        {"Chain M3+E3+G", [](QImage& i) { return Median(i, 3) && Erode(i, 3) && Grayscale(i); },
         [square, gray](const cv::Mat& s, cv::Mat& d) {
             static cv::Mat a, b, g;
             cv::medianBlur(s, a, 3);
             cv::erode(a, b, square(3));
             gray(b, g);
             cv::cvtColor(g, d, cv::COLOR_GRAY2BGRA);
         },
         "medianBlur 3, erode 3x3, cvtColor GRAY and back", false},
    };
}

// Our colour channels against the peer's (alpha is ours to keep, so it is not compared).
bool SameColours(const QImage& ours, const cv::Mat& peer)
{
    if (peer.type() != CV_8UC4 || ours.width() != peer.cols || ours.height() != peer.rows)
        return false;
    for (int y = 0; y < peer.rows; ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(ours.constScanLine(y));
        const auto* b = peer.ptr<std::uint32_t>(y);
        for (int x = 0; x < peer.cols; ++x) {
            if ((a[x] ^ b[x]) & 0x00FFFFFFu)
                return false;
        }
    }
    return true;
}

void RunRow(const Row& row, const QImage& frame)
{
    const cv::Mat source(frame.height(), frame.width(), CV_8UC4,
                         const_cast<uchar*>(frame.constBits()), std::size_t(frame.bytesPerLine()));
    QImage work = frame.copy();
    const auto restore = [&] {
        if (work.size() == frame.size() && work.format() == frame.format() && work.isDetached())
            std::memcpy(work.bits(), frame.constBits(), std::size_t(frame.sizeInBytes()));
        else
            work = frame.copy();
    };
    const double copy = MillisecondsPerRun(restore);
    const double ours = std::max(0.0, MillisecondsPerRun([&] {
        restore();
        row.ours(work);
    }) - copy);
    cv::Mat destination;
    const double peer = MillisecondsPerRun([&] { row.peer(source, destination); });

    restore();
    row.ours(work);
    const char* same = !row.comparable ? "-" : SameColours(work, destination) ? "yes" : "NO";
    std::printf("%-15s %5dx%-4d %8.3f %8.3f %6.2f  %-4s %s\n", row.name, frame.width(),
                frame.height(), ours, peer, ours / peer, same, row.note);
}

}  // namespace

int main(int argc, char** argv)
{
    cv::setNumThreads(0);
    int first = 1;
    if (argc > first && std::string(argv[first]) == "--baseline") {
        stillwave::imageops::detail::gBaselineLanesOnly = true;
        ++first;
    }
    const std::string only = argc > first ? argv[first] : "";
    const QImage frames[] = {MakeFrame(640, 480), MakeFrame(1280, 720)};
    std::printf("%-15s %10s %8s %8s %6s  %-4s %s\n", "operation", "size", "ours ms", "peer ms",
                "ratio", "same", "peer (OpenCV)");
    for (const Row& row : Rows()) {
        if (std::string(row.name).rfind(only, 0) != 0)
            continue;
        for (const QImage& frame : frames)
            RunRow(row, frame);
    }
    return 0;
}
