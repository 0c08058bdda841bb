// JPEG 2000 through OpenJPEG. Reads the JP2 container and bare J2K codestreams; writes JP2.
//
// Writing follows the quality byte the way JPEG does: clamped to 1..100, 100 is lossless (the
// reversible 5/3 wavelet), anything lower is the irreversible 9/7 wavelet with one quality
// layer aimed at a signal-to-noise ratio from 20 dB (quality 1) to 50 dB (quality 99); the
// default 75 lands near 42 dB, visually close to a JPEG of the same quality.
#include "imaging/ImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/CodecSupport.h"
#include "imaging/Jp2MemoryStream.h"

namespace stillwave {
namespace {

constexpr std::uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87,
                                          0x0A};
constexpr std::uint8_t kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// OpenJPEG's messages for one call: the first error is kept, the rest dropped.
void KeepFirstError(const char* message, void* text)
{
    auto* error = static_cast<std::string*>(text);
    if (error->empty() && message) {
        error->assign(message);
        while (!error->empty() && (error->back() == '\n' || error->back() == '\r'))
            error->pop_back();
    }
}

void Ignore(const char*, void*) {}

void InstallHandlers(opj_codec_t* codec, std::string& text)
{
    opj_set_error_handler(codec, KeepFirstError, &text);
    opj_set_warning_handler(codec, Ignore, nullptr);
    opj_set_info_handler(codec, Ignore, nullptr);
}

bool StartsWith(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix)
{
    return data.size() >= prefix.size()
           && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// One component scaled to 8 bits and sampled at the picture's resolution: components may be
// subsampled or of their own size, so each output column and row maps to its nearest sample.
class ComponentReader {
public:
    ComponentReader(const opj_image_comp_t& component, int width, int height)
        : component_(component), columns_(static_cast<std::size_t>(width))
    {
        for (int x = 0; x < width; ++x) {
            const std::uint64_t column = std::uint64_t(x) * component.w / width;
            columns_[std::size_t(x)] = static_cast<std::uint32_t>(column);
        }
        rowScale_ = static_cast<double>(component.h) / height;
        offset_ = component.sgnd ? (std::int64_t{1} << (component.prec - 1)) : 0;
        max_ = (std::int64_t{1} << component.prec) - 1;
    }

    const OPJ_INT32* Row(int y) const
    {
        const auto row = std::min<std::uint32_t>(static_cast<std::uint32_t>(y * rowScale_),
                                                 component_.h - 1);
        return component_.data + std::size_t(row) * component_.w;
    }

    int At(const OPJ_INT32* row, int x) const
    {
        const std::int64_t sample = row[columns_[std::size_t(x)]];
        return static_cast<int>(std::clamp<std::int64_t>(sample + offset_, 0, max_) * 255 / max_);
    }

private:
    const opj_image_comp_t& component_;
    std::vector<std::uint32_t> columns_;
    double rowScale_ = 1;
    std::int64_t offset_ = 0;
    std::int64_t max_ = 255;
};

bool ComponentsUsable(const opj_image_t& image, std::string& error)
{
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& component = image.comps[i];
        if (!component.data || component.w == 0 || component.h == 0 || component.prec < 1
            || component.prec > 31) {
            error = "Unsupported JPEG 2000 component";
            return false;
        }
    }
    return true;
}

int ClampByte(double value)
{
    return std::clamp(static_cast<int>(value + 0.5), 0, 255);
}

QRgb YccToRgb(int y, int cb, int cr, int alpha)
{
    cb -= 128;
    cr -= 128;
    return qRgba(ClampByte(y + 1.402 * cr), ClampByte(y - 0.344136 * cb - 0.714136 * cr),
                 ClampByte(y + 1.772 * cb), alpha);
}

// Grey with one or two components, colour with three or more; a fourth (or second) component
// is alpha.
bool ToArgb(const opj_image_t& image, QImage& out, std::string& error)
{
    if (!ComponentsUsable(image, error))
        return false;
    const int width = out.width(), height = out.height();
    const bool grey = image.numcomps < 3;
    const bool withAlpha = image.numcomps == 2 || image.numcomps == 4;
    const bool ycc = !grey && image.color_space == OPJ_CLRSPC_SYCC;
    std::vector<ComponentReader> readers;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
        readers.emplace_back(image.comps[i], width, height);
    const ComponentReader& alpha = readers.back();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const OPJ_INT32* r = readers[0].Row(y);
        const OPJ_INT32* g = grey ? r : readers[1].Row(y);
        const OPJ_INT32* b = grey ? r : readers[2].Row(y);
        const OPJ_INT32* a = alpha.Row(y);
        for (int x = 0; x < width; ++x) {
            const int first = readers[0].At(r, x);
            const int opacity = withAlpha ? alpha.At(a, x) : 0xFF;
            if (grey)
                row[x] = qRgba(first, first, first, opacity);
            else if (ycc)
                row[x] = YccToRgb(first, readers[1].At(g, x), readers[2].At(b, x), opacity);
            else
                row[x] = qRgba(first, readers[1].At(g, x), readers[2].At(b, x), opacity);
        }
    }
    return true;
}

bool DecodeJp2(std::span<const std::uint8_t> data, QImage& out, std::string& error)
{
    OPJ_CODEC_FORMAT format;
    if (StartsWith(data, kJp2Signature))
        format = OPJ_CODEC_JP2;
    else if (StartsWith(data, kCodestreamStart))
        format = OPJ_CODEC_J2K;
    else {
        error = "Not a JPEG 2000 file";
        return false;
    }
    Jp2MemoryStream stream(data);
    CodecPtr codec(opj_create_decompress(format));
    if (!stream.Stream() || !codec) {
        error = "Insufficient memory";
        return false;
    }
    std::string text;
    InstallHandlers(codec.get(), text);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    const bool headerRead = opj_setup_decoder(codec.get(), &parameters)
                            && opj_read_header(stream.Stream(), codec.get(), &header);
    ImagePtr image(header);
    if (!headerRead || !image) {
        error = text.empty() ? "Corrupt JPEG 2000 file" : text;
        return false;
    }
    // The header's size and component count bound everything the decoder allocates.
    if (image->x1 <= image->x0 || image->y1 <= image->y0) {
        error = "Invalid image size";
        return false;
    }
    const std::int64_t width = image->x1 - image->x0, height = image->y1 - image->y0;
    if (!CheckImageSize(width, height, error))
        return false;
    if (image->numcomps < 1 || image->numcomps > 4) {
        error = "Unsupported JPEG 2000 component count";
        return false;
    }
    if (!opj_decode(codec.get(), stream.Stream(), image.get())
        || !opj_end_decompress(codec.get(), stream.Stream())) {
        error = text.empty() ? "Corrupt JPEG 2000 file" : text;
        return false;
    }
    out = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (out.isNull()) {
        error = "Insufficient memory";
        return false;
    }
    if (!ToArgb(*image, out, error)) {
        out = QImage();
        return false;
    }
    return true;
}

// The wavelet needs at least 2^(levels-1) samples in each direction.
int ResolutionsFor(int width, int height)
{
    int resolutions = 1;
    while (resolutions < 6 && (std::min(width, height) >> resolutions) > 0)
        ++resolutions;
    return resolutions;
}

ImagePtr ToOpjImage(const QImage& argb, bool withAlpha)
{
    const OPJ_UINT32 count = withAlpha ? 4 : 3;
    opj_image_cmptparm_t parameters[4];
    std::memset(parameters, 0, sizeof parameters);
    for (OPJ_UINT32 i = 0; i < count; ++i) {
        parameters[i].dx = parameters[i].dy = 1;
        parameters[i].w = static_cast<OPJ_UINT32>(argb.width());
        parameters[i].h = static_cast<OPJ_UINT32>(argb.height());
        parameters[i].prec = 8;
    }
    ImagePtr image(opj_image_create(count, parameters, OPJ_CLRSPC_SRGB));
    if (!image)
        return image;
    image->x1 = static_cast<OPJ_UINT32>(argb.width());
    image->y1 = static_cast<OPJ_UINT32>(argb.height());
    if (withAlpha)
        image->comps[3].alpha = 1;
    std::size_t i = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, ++i) {
            image->comps[0].data[i] = qRed(row[x]);
            image->comps[1].data[i] = qGreen(row[x]);
            image->comps[2].data[i] = qBlue(row[x]);
            if (withAlpha)
                image->comps[3].data[i] = qAlpha(row[x]);
        }
    }
    return image;
}

void SetQuality(opj_cparameters_t& parameters, int quality)
{
    parameters.tcp_numlayers = 1;
    if (quality >= 100) {
        parameters.irreversible = 0;
        parameters.tcp_rates[0] = 0;  // no rate limit: lossless
        parameters.cp_disto_alloc = 1;
        return;
    }
    parameters.irreversible = 1;
    parameters.cp_fixed_quality = 1;
    parameters.tcp_distoratio[0] = 20.0f + 30.0f * static_cast<float>(quality - 1) / 98.0f;
}

bool EncodeJp2(const QImage& argb, const EncodeOptions& options, std::string& out,
               std::string& error)
{
    ImagePtr image = ToOpjImage(argb, HasTranslucentPixels(argb));
    CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
    Jp2MemoryStream stream(out);
    if (!image || !codec || !stream.Stream()) {
        error = "Insufficient memory";
        return false;
    }
    std::string text;
    InstallHandlers(codec.get(), text);
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    SetQuality(parameters, std::clamp<int>(options.quality, 1, 100));
    parameters.numresolution = ResolutionsFor(argb.width(), argb.height());
    parameters.tcp_mct = 1;
    const bool written = opj_setup_encoder(codec.get(), &parameters, image.get())
                         && opj_start_compress(codec.get(), image.get(), stream.Stream())
                         && opj_encode(codec.get(), stream.Stream())
                         && opj_end_compress(codec.get(), stream.Stream());
    if (!written) {
        out.clear();
        error = text.empty() ? "Cannot write JPEG 2000 file" : text;
        return false;
    }
    return true;
}

}  // namespace

const ImageCodec& Jp2Codec()
{
    static const LibraryCodec codec(DecodeJp2, EncodeJp2);
    return codec;
}

}  // namespace stillwave
