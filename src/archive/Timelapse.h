#pragma once

#include "archive/TimelapseEncoder.h"

#include <atomic>
#include <ctime>
#include <string>

namespace stillwave {

class PictureArchive;

// The video of the archive's pictures taken in [from, to), oldest first, written to `outPath`.
TimelapseEncoder::Result MakeTimelapse(const PictureArchive& archive, std::time_t from,
                                       std::time_t to, const TimelapseOptions& options,
                                       const std::string& outPath,
                                       const std::atomic<bool>& cancel,
                                       const TimelapseEncoder::Progress& progress = {});

}  // namespace stillwave
