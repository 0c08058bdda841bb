#pragma once

#include "imaging/ImageType.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

namespace stillwave {

// The program's picture: what every file load and save, every encoding to memory for an upload
// or an e-mail, and every effect works on. It holds 32-bit pixels with alpha and a quality byte
// for JPEG; a failed operation leaves a short English text in LastError(), which callers show or
// log unchanged.
class Picture {
public:
    Picture() = default;
    explicit Picture(QImage image);

    bool IsValid() const { return !image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }

    // The JPEG quality byte, 1..255 (0 is taken as 1).
    void SetJpegQuality(std::uint8_t quality);
    std::uint8_t JpegQuality() const { return quality_; }

    const std::string& LastError() const { return lastError_; }

    // A copy of a surface's pixels at its size ("create from device bitmap").
    bool CreateFromImage(const QImage& bitmap);

    // A failed Load or Decode leaves the picture as it was.
    bool Load(const std::string& path, ImageType type);
    // Written in binary, replacing an existing file.
    bool Save(const std::string& path, ImageType type);
    // The whole file as it would be saved, in memory.
    bool Encode(ImageType type, std::string& out);
    bool Decode(const void* data, std::size_t length, ImageType type);

    // Draws the whole picture scaled (smoothly) into the rectangle of `target`; a negative width
    // or height means the picture's own.
    bool Draw(QImage& target, int left, int top, int width, int height) const;

    // The pixels, for the effects (Format_ARGB32).
    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }
    void Clear();

private:
    bool Fail(std::string text);

    QImage image_;
    std::uint8_t quality_ = 75;
    mutable std::string lastError_;  // Draw is const yet reports why it failed
};

}  // namespace stillwave
