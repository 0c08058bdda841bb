#pragma once

#include "platform/Rect.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stillwave {

// The two measures of one frame on the 0..1000 scale (before clamping; they may lie outside it).
struct MotionMeasures {
    float brightness = 0.0f;  // an overall change of brightness
    float motion = 0.0f;      // local changes of brightness
};

// The slowly adapting reference of motion detection: one running brightness value per sample
// point, a point every 10 pixels across and down the frame rectangle. Each frame moves every
// value 3/11 of the way towards the point's R + G + B over 3; the measures come from how far the
// values moved. Pure arithmetic on the pixels it is given; it reads no settings.
class MotionGrid {
public:
    static constexpr int kSampleStep = 10;
    // Changes of a running value up to this size are noise to the motion measure.
    static constexpr std::int32_t kMotionNoise = 10;

    enum class Outcome {
        Compared,  // the frame was measured against the grid
        Rebuilt,   // no grid, or one of another size: made from this frame, nothing measured
        Failed,    // empty rectangle or no memory for the grid
    };

    // (width / 10 + 1) x (height / 10 + 1): the grid of a frame of that size. It has a cell for
    // every sample point (and some to spare: a 320-pixel row has 32 points and 33 cells).
    static std::size_t CellCountFor(std::int64_t width, std::int64_t height);

    // Samples `frame` at (left + 10 i, top + 10 j) inside `rect`. A point outside the frame is
    // counted in the averages but otherwise skipped; its cell keeps its value.
    Outcome Measure(const QImage& frame, const Rect& rect, MotionMeasures& out);

    // Makes the grid from `frame` at the level the running values settle to for it (a scene
    // that stays like this then measures no change at all), rather than climbing to it as a
    // rebuilt grid does. False (the grid unchanged) as Measure fails.
    bool Seed(const QImage& frame, const Rect& rect);
    bool HasGrid() const { return !cells_.empty(); }
    std::size_t CellCount() const { return cells_.size(); }
    const std::vector<std::int32_t>& Cells() const { return cells_; }

private:
    void Rebuild(const QImage& frame, const Rect& rect, std::size_t cellCount);

    std::vector<std::int32_t> cells_;
};

// The measures from the sums of one comparison, `points` sample points (above 0):
// motion = Sm / n x 1000 x 0.25 and brightness = |Sb| / n x 1000 x 0.125 in single precision,
// then each strong measure suppresses the other (see MotionGrid.cpp).
MotionMeasures MeasuresFromSums(std::int64_t motionSum, std::int64_t brightnessSum,
                                std::int64_t points);

}  // namespace stillwave
