#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace stillwave {

struct TimelapseOptions {
    int framesPerSecond = 30;  // "TimelapseFps"
    int width = 0;             // "TimelapseWidth"; 0: the first picture's width
    int height = 0;            // "TimelapseHeight"; 0: the first picture's height

    bool operator==(const TimelapseOptions&) const = default;
};

// Makes an H.264 video in an MP4 file from a run of JPEG or PNG pictures, one frame each.
// Pictures are read, decoded, scaled and encoded one at a time, so memory stays the same
// whatever the number of pictures. The video is written under a hidden temporary name beside
// `outPath` and takes its final name only once it is complete: a run that fails, is cancelled
// or is killed never leaves part of a video under the final name, and the temporary a killed
// run left is removed by the next run into that folder. Any thread; one run per object.
class TimelapseEncoder {
public:
    // The bytes of picture `index` (0 to count - 1); none when it cannot be read (it is
    // passed over).
    using ReadPicture = std::function<std::optional<std::string>(std::size_t index)>;
    // Pictures done (encoded or passed over) out of `total`; after each picture.
    using Progress = std::function<void(std::size_t done, std::size_t total)>;

    struct Result {
        bool done = false;       // the video is there under its final name
        bool cancelled = false;
        std::size_t frames = 0;  // pictures in the video
        std::size_t skipped = 0; // pictures that could not be read or decoded
        std::string reason;      // why it was not made
    };

    TimelapseEncoder(TimelapseOptions options, const std::atomic<bool>& cancel);

    Result Encode(std::size_t count, const ReadPicture& read, const std::string& outPath,
                  const Progress& progress = {});

private:
    const TimelapseOptions options_;
    const std::atomic<bool>& cancel_;
};

}  // namespace stillwave
