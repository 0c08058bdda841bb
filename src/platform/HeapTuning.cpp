#include "platform/HeapTuning.h"

#include <malloc.h>

namespace stillwave {
namespace {

// Blocks up to this size come from the heap, so a freed one is there for the next frame: well
// above a 1920 x 1080 frame of 32-bit pixels (8 MB), and the largest the library allows.
constexpr int kMapThresholdBytes = 32 << 20;
// Free memory at the top of the heap up to this much stays: a few frames' buffers at the
// largest camera sizes, their effects' results and the prepared overlay pictures included.
constexpr int kTrimThresholdBytes = 64 << 20;

}  // namespace

void KeepFrameMemory()
{
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

}  // namespace stillwave
