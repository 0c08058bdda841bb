#pragma once

#include "imaging/ImageCodec.h"

#include <QImage>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace stillwave::test {

// Little-endian byte building for hand-made picture files.
class Blob {
public:
    Blob& U8(unsigned value);
    Blob& U16(unsigned value);
    Blob& U32(std::uint32_t value);
    Blob& Raw(std::initializer_list<unsigned> bytes);
    Blob& Append(const std::vector<std::uint8_t>& bytes);
    Blob& Zeros(std::size_t count);
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A tiny file in one of the read-only variants, with the pixels it must give (rows from the
// top, Format_ARGB32 values).
struct CodecFixture {
    const char* name;
    const ImageCodec* codec;
    std::vector<std::uint8_t> bytes;
    int width;
    int height;
    std::vector<QRgb> pixels;
    bool everyPrefixFails = true;  // false where a shorter file is still a valid one
};

std::vector<CodecFixture> OwnCodecFixtures();

// A file its decoder must refuse, and the text it must give.
struct HostileFile {
    const char* name;
    const ImageCodec* codec;
    std::vector<std::uint8_t> bytes;
    const char* error;
};

std::vector<HostileFile> HostileFiles();

}  // namespace stillwave::test
