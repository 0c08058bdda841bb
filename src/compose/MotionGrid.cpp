#include "compose/MotionGrid.h"

#include <cstdlib>
#include <new>

namespace stillwave {
namespace {

// Number of sample points along an extent: 0, 10, 20, ... below it.
std::int64_t PointsAlong(std::int64_t extent)
{
    return extent <= 0 ? 0 : (extent + MotionGrid::kSampleStep - 1) / MotionGrid::kSampleStep;
}

bool HasDirect32BitRows(const QImage& image)
{
    const QImage::Format format = image.format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

// Calls visit(cellIndex, r + g + b) for every sample point that lies inside the frame.
template <typename Visit>
void ForEachReadablePoint(const QImage& frame, const Rect& rect, Visit visit)
{
    const std::int64_t across = PointsAlong(rect.Width());
    const std::int64_t down = PointsAlong(rect.Height());
    for (std::int64_t row = 0; row < down; ++row) {
        const std::int64_t y = std::int64_t{rect.top} + row * MotionGrid::kSampleStep;
        if (y < 0 || y >= frame.height())
            continue;
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(static_cast<int>(y)));
        for (std::int64_t column = 0; column < across; ++column) {
            const std::int64_t x = std::int64_t{rect.left} + column * MotionGrid::kSampleStep;
            if (x < 0 || x >= frame.width())
                continue;
            const QRgb pixel = line[x];
            visit(static_cast<std::size_t>(row * across + column),
                  static_cast<std::int32_t>(qRed(pixel) + qGreen(pixel) + qBlue(pixel)));
        }
    }
}

// The running update: the new value lies 3/11 of the way from the old one towards sum / 3,
// truncated.
std::int32_t RunningValue(std::int32_t sum, std::int32_t old)
{
    return (sum + 8 * old) / 11;
}

}  // namespace

std::size_t MotionGrid::CellCountFor(std::int64_t width, std::int64_t height)
{
    return static_cast<std::size_t>((width / kSampleStep + 1) * (height / kSampleStep + 1));
}

MotionGrid::Outcome MotionGrid::Measure(const QImage& source, const Rect& rect,
                                        MotionMeasures& out)
{
    out = MotionMeasures{};
    if (source.isNull() || rect.IsEmpty())
        return Outcome::Failed;
    const QImage frame =
        HasDirect32BitRows(source) ? source : source.convertToFormat(QImage::Format_RGB32);
    if (frame.isNull())
        return Outcome::Failed;

    const std::size_t cellCount = CellCountFor(rect.Width(), rect.Height());
    if (cells_.size() != cellCount) {
        try {
            Rebuild(frame, rect, cellCount);
        } catch (const std::bad_alloc&) {
            cells_.clear();
            cells_.shrink_to_fit();
            return Outcome::Failed;
        }
        return Outcome::Rebuilt;
    }

    std::int64_t motionSum = 0;
    std::int64_t brightnessSum = 0;
    ForEachReadablePoint(frame, rect, [&](std::size_t cell, std::int32_t sum) {
        const std::int32_t old = cells_[cell];
        const std::int32_t now = RunningValue(sum, old);
        if (now > old + kMotionNoise)
            motionSum += now - old;
        else if (old > now + kMotionNoise)
            motionSum += old - now;
        brightnessSum += now - old;
        cells_[cell] = now;
    });
    out = MeasuresFromSums(motionSum, brightnessSum,
                           PointsAlong(rect.Width()) * PointsAlong(rect.Height()));
    return Outcome::Compared;
}

bool MotionGrid::Seed(const QImage& source, const Rect& rect)
{
    if (source.isNull() || rect.IsEmpty())
        return false;
    const QImage frame =
        HasDirect32BitRows(source) ? source : source.convertToFormat(QImage::Format_RGB32);
    if (frame.isNull())
        return false;
    try {
        std::vector<std::int32_t> cells(CellCountFor(rect.Width(), rect.Height()), 0);
        // The fixed point of RunningValue: v = (sum + 8 v) / 11, so v = sum / 3.
        ForEachReadablePoint(frame, rect,
                             [&cells](std::size_t cell, std::int32_t sum) { cells[cell] = sum / 3; });
        cells_ = std::move(cells);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void MotionGrid::Rebuild(const QImage& frame, const Rect& rect, std::size_t cellCount)
{
    cells_.assign(cellCount, 0);
    ForEachReadablePoint(frame, rect, [this](std::size_t cell, std::int32_t sum) {
        cells_[cell] = RunningValue(sum, 0);
    });
}

MotionMeasures MeasuresFromSums(std::int64_t motionSum, std::int64_t brightnessSum,
                                std::int64_t points)
{
    if (points <= 0)
        return MotionMeasures{};
    const float n = static_cast<float>(points);
    float motion = static_cast<float>(motionSum) / n * 1000.0f * 0.25f;
    float brightness = static_cast<float>(std::llabs(brightnessSum)) / n * 1000.0f * 0.125f;

    // A change of the whole scene's brightness (a light switched on) moves every point and would
    // read as motion, and a lot of motion shifts the brightness: the stronger measure damps the
    // weaker one, brightness first. A factor below zero (a measure above 500) drives the other
    // one negative, which counts as none.
    if (2.0f * brightness > 1900.0f)
        motion = 0.0f;
    else if (2.0f * brightness > 100.0f)
        motion = motion * (1000.0f - 2.0f * brightness) * 0.001f;
    if (2.0f * motion > 1900.0f)
        brightness = 0.0f;
    else if (2.0f * motion > 100.0f)
        brightness = brightness * (1000.0f - 2.0f * motion) * 0.001f;
    return MotionMeasures{brightness, motion};
}

}  // namespace stillwave
