#include "imaging/ImageOps.h"

#include "imaging/ImageOpsPixels.h"
#include "imaging/MedianFilter.h"
#include "imaging/WindowExtreme.h"

#include <utility>

namespace stillwave::imageops {
namespace {

bool Morphology(QImage& image, int kernelSize, detail::Extreme extreme)
{
    if (kernelSize < 1 || kernelSize > 20 || !detail::Prepare(image))
        return false;
    if (kernelSize > 1)
        detail::FilterExtreme(image, kernelSize, extreme);
    return true;
}

}  // namespace

// Each channel takes the median of its kernelSize x kernelSize window.
bool Median(QImage& image, int kernelSize)
{
    if (kernelSize < 1 || kernelSize > detail::kLargestMedianKernel ||
        !detail::Prepare(image))
        return false;
    if (kernelSize == 1)
        return true;
    if (kernelSize == 3) {
        detail::FilterMedianOfNine(image);
        return true;
    }
    QImage out(image.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return false;
    detail::FilterMedian(image, out, kernelSize);
    image = std::move(out);
    return true;
}

// c' = min of c over the window.
bool Erode(QImage& image, int kernelSize) { return Morphology(image, kernelSize, detail::Extreme::Least); }

// c' = max of c over the window.
bool Dilate(QImage& image, int kernelSize) { return Morphology(image, kernelSize, detail::Extreme::Most); }

}  // namespace stillwave::imageops
