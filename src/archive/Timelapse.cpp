#include "archive/Timelapse.h"

#include "archive/PictureArchive.h"

namespace stillwave {

TimelapseEncoder::Result MakeTimelapse(const PictureArchive& archive, std::time_t from,
                                       std::time_t to, const TimelapseOptions& options,
                                       const std::string& outPath,
                                       const std::atomic<bool>& cancel,
                                       const TimelapseEncoder::Progress& progress)
{
    // Names only: the pictures themselves are read one at a time as they are encoded.
    const std::vector<std::string> names = archive.PicturesBetween(from, to);
    TimelapseEncoder encoder(options, cancel);
    return encoder.Encode(
        names.size(),
        [&](std::size_t index) { return archive.ReadPicture(names[index], nullptr); }, outPath,
        progress);
}

}  // namespace stillwave
