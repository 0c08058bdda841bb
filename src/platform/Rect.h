#pragma once

#include <cstdint>

namespace stillwave {

// A rectangle as the program stores and passes it: four signed 32-bit edges. Right and bottom
// lie one past the last column and row, so width = right - left.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }

    static Rect FromOriginAndSize(std::int32_t left, std::int32_t top, std::int32_t width,
                                  std::int32_t height)
    {
        return Rect{left, top, static_cast<std::int32_t>(std::int64_t{left} + width),
                    static_cast<std::int32_t>(std::int64_t{top} + height)};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace stillwave
