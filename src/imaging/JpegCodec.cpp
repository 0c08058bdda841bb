// JPEG through libjpeg(-turbo). libjpeg reports a fatal error by calling error_exit, which must
// not return: ours jumps back to the call that started the work. The functions that hold a
// setjmp keep only plain C objects in their own frame (pixels go straight into the caller's
// QImage or string), so the jump never skips a destructor.
#include "imaging/ImageCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/CodecSupport.h"

namespace stillwave {
namespace {

// A progressive file may hold any number of scans, each one a pass over the whole picture; a
// few hundred is far beyond what any encoder writes.
constexpr int kMaxScans = 500;

// libjpeg-turbo writes and reads 32-bit pixels in any byte order; these match QImage's
// (A)RGB32, which is one native 0xAARRGGBB word per pixel. Alpha is written as 0xFF.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kQImageInput = JCS_EXT_BGRX;
constexpr J_COLOR_SPACE kQImageOutput = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kQImageInput = JCS_EXT_XRGB;
constexpr J_COLOR_SPACE kQImageOutput = JCS_EXT_ARGB;
#endif

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void FailWithMessage(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings are dropped, except a file that ends before its last scan: libjpeg would invent the
// missing lines, and a cut-off upload must not pass for a picture.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        FailWithMessage(cinfo);
}

void Silent(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(manager->message, sizeof manager->message, "Too many JPEG scans");
        std::longjmp(manager->jump, 1);
    }
}

jpeg_error_mgr* InstallErrors(ErrorManager& manager)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = FailWithMessage;
    manager.base.emit_message = OnMessage;
    manager.base.output_message = Silent;
    manager.message[0] = '\0';
    return &manager.base;
}

// Converts one row of CMYK samples. Adobe's writers store the inks inverted (0 = full ink),
// which is what nearly every CMYK JPEG in the wild carries; without their marker the samples
// are taken as plain ink amounts.
void CmykRowToArgb(const JSAMPLE* cmyk, QRgb* argb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        argb[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

bool DecodeJpeg(std::span<const std::uint8_t> data, QImage& out, std::string& error)
{
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    cinfo.err = InstallErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        out = QImage();
        error = errors.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!CheckImageSize(cinfo.image_width, cinfo.image_height, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kQImageOutput;
    jpeg_start_decompress(&cinfo);

    out = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                 QImage::Format_ARGB32);
    if (out.isNull())
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk)
        cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            CmykRowToArgb(cmykRow[0], reinterpret_cast<QRgb*>(out.scanLine(y)), cinfo.output_width,
                          cinfo.saw_Adobe_marker);
        } else {
            JSAMPROW row = out.scanLine(y);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Compressed bytes go straight into the caller's string, grown by doubling.
struct StringDestination {
    jpeg_destination_mgr base;
    std::string* out;
};

void GrowDestination(j_compress_ptr cinfo, std::size_t newSize)
{
    auto* destination = reinterpret_cast<StringDestination*>(cinfo->dest);
    const std::size_t used = destination->out->size() - destination->base.free_in_buffer;
    bool grown = true;
    try {
        destination->out->resize(newSize);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    destination->base.next_output_byte = reinterpret_cast<JOCTET*>(destination->out->data() + used);
    destination->base.free_in_buffer = newSize - used;
}

void StartDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<StringDestination*>(cinfo->dest);
    destination->out->clear();
    destination->base.free_in_buffer = 0;
    const std::size_t guess = std::size_t{cinfo->image_width} * cinfo->image_height / 4;
    GrowDestination(cinfo, std::max<std::size_t>(guess, 16384));
}

boolean EmptyDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<StringDestination*>(cinfo->dest);
    const std::size_t size = destination->out->size();
    destination->base.free_in_buffer = 0;
    GrowDestination(cinfo, size * 2);
    return TRUE;
}

void FinishDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<StringDestination*>(cinfo->dest);
    destination->out->resize(destination->out->size() - destination->base.free_in_buffer);
}

// `pixels` is (A)RGB32, fed to libjpeg row by row as it is; alpha is ignored. The quality byte
// runs 1..255; libjpeg takes 1..100, so everything above 100 is 100 and 0 is the lowest.
bool EncodeJpeg(const QImage& pixels, const EncodeOptions& options, std::string& out,
                std::string& error)
{
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    StringDestination destination{};
    cinfo.err = InstallErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        out.clear();
        error = errors.message;
        return false;
    }
    jpeg_create_compress(&cinfo);
    destination.base.init_destination = StartDestination;
    destination.base.empty_output_buffer = EmptyDestination;
    destination.base.term_destination = FinishDestination;
    destination.out = &out;
    cinfo.dest = &destination.base;

    cinfo.image_width = static_cast<JDIMENSION>(pixels.width());
    cinfo.image_height = static_cast<JDIMENSION>(pixels.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = kQImageInput;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp<int>(options.quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const uchar* const bits = pixels.constBits();
    const qsizetype stride = pixels.bytesPerLine();
    constexpr JDIMENSION kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.next_scanline < cinfo.image_height) {
        const JDIMENSION count = std::min(kBatch, cinfo.image_height - cinfo.next_scanline);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(bits + (cinfo.next_scanline + i) * stride);
        jpeg_write_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

const ImageCodec& JpegCodec()
{
    static const LibraryCodec codec(DecodeJpeg, EncodeJpeg, QImage::Format_RGB32);
    return codec;
}

}  // namespace stillwave
