// PNG through libpng. libpng reports an error by calling our error function, which jumps back
// to the setjmp of the call that started the work; those functions keep only plain C objects in
// their own frame (rows go straight into the caller's QImage or string), so the jump never
// skips a destructor.
#include "imaging/ImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

#include "imaging/CodecSupport.h"

namespace stillwave {
namespace {

struct ErrorText {
    char message[200];
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(text->message, sizeof text->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position)
        png_error(png, "Premature end of PNG file");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// Every layout is normalised to 8-bit samples with alpha, in the byte order of QImage's ARGB32
// word: palettes and low bit depths expand, a transparency chunk becomes alpha, 16-bit samples
// drop to 8 and grey spreads to the three colours.
void NormaliseToArgb32(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
#endif
}

bool DecodePng(std::span<const std::uint8_t> data, QImage& out, std::string& error)
{
    ErrorText text{};
    MemoryReader reader{data.data(), data.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &text, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "Insufficient memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out = QImage();
        error = text.message;
        return false;
    }
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0)
        png_error(png, "Not a PNG file");
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!CheckImageSize(width, height, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    NormaliseToArgb32(png, info);
    // Interlaced pictures come in seven passes over the same rows; libpng merges each pass into
    // what the row already holds.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (out.isNull())
        png_error(png, "Insufficient memory");
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < out.height(); ++y)
            png_read_row(png, out.scanLine(y), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void WriteToString(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool written = true;
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written)
        png_error(png, "Insufficient memory");
}

void FlushNothing(png_structp) {}

// `argb` is Format_ARGB32. Pictures without a single translucent pixel are written as RGB.
bool EncodePng(const QImage& argb, const EncodeOptions&, std::string& out, std::string& error)
{
    const bool withAlpha = HasTranslucentPixels(argb);
    ErrorText text{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &text, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "Insufficient memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        error = text.message;
        return false;
    }
    out.clear();
    png_set_write_fn(png, &out, WriteToString, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(argb.width()),
                 static_cast<png_uint_32>(argb.height()), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!withAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    if (withAlpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < argb.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(argb.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

const ImageCodec& PngCodec()
{
    static const LibraryCodec codec(DecodePng, EncodePng);
    return codec;
}

}  // namespace stillwave
