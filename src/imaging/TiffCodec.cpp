// TIFF through libtiff, over memory. Any layout libtiff can turn into RGBA is read through its
// RGBA interface; plain 8-bit RGB(A) strips with unassociated alpha (what we write ourselves)
// are read row by row instead, since the RGBA interface premultiplies alpha and the round trip
// of a translucent pixel would lose precision.
#include "imaging/ImageCodec.h"

#include <vector>

#include "imaging/CodecSupport.h"
#include "imaging/TiffMemoryFile.h"

namespace stillwave {
namespace {

bool IsPlainRgbStrips(TIFF* tiff, bool& withAlpha)
{
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    if (bits != 8 || photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG
        || orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tiff))
        return false;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    withAlpha = samples == 4;
    if (samples == 3)
        return extraCount == 0;
    return samples == 4 && extraCount == 1 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
}

bool ReadPlainRgb(TIFF* tiff, bool withAlpha, QImage& out)
{
    const std::uint64_t lineSize = TIFFScanlineSize64(tiff);
    const int samples = withAlpha ? 4 : 3;
    if (lineSize < std::uint64_t(out.width()) * samples)
        return false;
    std::vector<std::uint8_t> line(lineSize);
    for (int y = 0; y < out.height(); ++y) {
        if (TIFFReadScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) != 1)
            return false;
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const std::uint8_t* in = line.data();
        for (int x = 0; x < out.width(); ++x, in += samples)
            row[x] = qRgba(in[0], in[1], in[2], withAlpha ? in[3] : 0xFF);
    }
    return true;
}

// libtiff's raster holds one word per pixel with red in the low byte and premultiplied alpha.
bool ReadThroughRgba(TIFF* tiff, QImage& out)
{
    if (out.bytesPerLine() != qsizetype(out.width()) * 4)
        return false;
    auto* raster = reinterpret_cast<std::uint32_t*>(out.bits());
    if (!TIFFReadRGBAImageOriented(tiff, static_cast<std::uint32_t>(out.width()),
                                   static_cast<std::uint32_t>(out.height()), raster,
                                   ORIENTATION_TOPLEFT, 1))
        return false;
    const qsizetype count = qsizetype(out.width()) * out.height();
    for (qsizetype i = 0; i < count; ++i) {
        const std::uint32_t abgr = raster[i];
        raster[i] = qUnpremultiply(qRgba(TIFFGetR(abgr), TIFFGetG(abgr), TIFFGetB(abgr),
                                         TIFFGetA(abgr)));
    }
    return true;
}

bool DecodeTiff(std::span<const std::uint8_t> data, QImage& out, std::string& error)
{
    TiffMemoryFile file;
    if (!file.OpenForReading(data)) {
        error = file.Error("Not a TIFF file");
        return false;
    }
    TIFF* tiff = file.Handle();
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (!CheckImageSize(width, height, error))
        return false;
    char reason[1024] = "";
    bool withAlpha = false;
    const bool plain = IsPlainRgbStrips(tiff, withAlpha);
    if (!plain && !TIFFRGBAImageOK(tiff, reason)) {
        error = reason;
        return false;
    }
    out = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (out.isNull()) {
        error = "Insufficient memory";
        return false;
    }
    if (!(plain ? ReadPlainRgb(tiff, withAlpha, out) : ReadThroughRgba(tiff, out))) {
        out = QImage();
        error = file.Error("Corrupt TIFF file");
        return false;
    }
    return true;
}

// `argb` is (A)RGB32. Written as 8-bit RGB, or RGBA with unassociated alpha when some pixel is
// translucent, LZW-compressed with horizontal differencing, in strips of about 8 KB.
bool EncodeTiff(const QImage& argb, const EncodeOptions&, std::string& out, std::string& error)
{
    const bool withAlpha = HasTranslucentPixels(argb);
    const int samples = withAlpha ? 4 : 3;
    TiffMemoryFile file;
    if (!file.OpenForWriting(out)) {
        error = file.Error("Cannot create TIFF file");
        return false;
    }
    TIFF* tiff = file.Handle();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(argb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(argb.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (withAlpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));

    std::vector<std::uint8_t> line(std::size_t(argb.width()) * samples);
    bool written = true;
    for (int y = 0; y < argb.height() && written; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::uint8_t* to = line.data();
        for (int x = 0; x < argb.width(); ++x) {
            *to++ = static_cast<std::uint8_t>(qRed(row[x]));
            *to++ = static_cast<std::uint8_t>(qGreen(row[x]));
            *to++ = static_cast<std::uint8_t>(qBlue(row[x]));
            if (withAlpha)
                *to++ = static_cast<std::uint8_t>(qAlpha(row[x]));
        }
        written = TIFFWriteScanline(tiff, line.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    if (!file.Close() || !written) {
        out.clear();
        error = file.Error("Cannot write TIFF file");
        return false;
    }
    return true;
}

}  // namespace

const ImageCodec& TiffCodec()
{
    static const LibraryCodec codec(DecodeTiff, EncodeTiff);
    return codec;
}

}  // namespace stillwave
