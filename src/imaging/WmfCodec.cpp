// Windows metafiles, rendered to pixels by libwmf's bitmap device at screen resolution
// (96 pixels per inch) on a white page. Only loading: metafiles are never written. libwmf needs
// its standard fonts (Debian's fonts-urw-base35) even for pictures without text; without them
// every load fails with its own "failed to load *any* font" text.
//
// libwmf is old C code. Before it sees a file, the structure is checked and the header it sizes
// its buffers by is rewritten from the records themselves (WmfFile); the picture size it derives
// is checked against the usual limits before it allocates the page.
#include "imaging/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include "imaging/WmfFile.h"

namespace stillwave {
namespace {

constexpr double kPixelsPerInch = 96.0;

// libwmf's bundled drawing library keeps process-wide caches (fonts among them) without locks.
std::mutex& RendererLock()
{
    static std::mutex lock;
    return lock;
}

// One libwmf instance drawing into its bitmap device. Its complaints go to a memory log, not
// stderr; the first one is the failure text.
class WmfSession {
public:
    WmfSession() { log_ = open_memstream(&logText_, &logSize_); }
    ~WmfSession()
    {
        if (api_) {
            if (opened_)
                wmf_mem_close(api_);
            wmf_api_destroy(api_);
        }
        if (log_)
            std::fclose(log_);
        std::free(logText_);
    }
    WmfSession(const WmfSession&) = delete;
    WmfSession& operator=(const WmfSession&) = delete;

    bool Start()
    {
        if (!log_)
            return false;
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        options.error_out = log_;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_LOG_ERROR
                                    | WMF_OPT_NO_DEBUG;
        return wmf_api_create(&api_, flags, &options) == wmf_E_None && api_;
    }

    bool Open(std::vector<std::uint8_t>& file)
    {
        opened_ = wmf_mem_open(api_, file.data(), static_cast<long>(file.size())) == wmf_E_None;
        return opened_;
    }

    wmfAPI* Api() const { return api_; }

    // libwmf writes "ERROR: file.c (line): text"; the text of the first such line.
    std::string Error(const char* fallback)
    {
        if (!log_ || std::fflush(log_) != 0 || logSize_ == 0)
            return fallback;
        std::string first(logText_, logSize_);
        first = first.substr(0, first.find('\n'));
        const std::size_t place = first.find("): ");
        if (first.rfind("ERROR: ", 0) == 0 && place != std::string::npos)
            first.erase(0, place + 3);
        return first.empty() ? std::string(fallback) : first;
    }

private:
    wmfAPI* api_ = nullptr;
    bool opened_ = false;
    FILE* log_ = nullptr;
    char* logText_ = nullptr;
    std::size_t logSize_ = 0;
};

// The bitmap device hands its page over as a PNG file: asking for the page itself would leave
// its memory to us, and libwmf keeps the function that frees it to itself.
int CollectPng(void* context, char* buffer, int length)
{
    try {
        static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

// libwmf bounds the picture by what its records draw. A placeable file states its page, and
// the picture is that page (grown to hold anything drawn outside it) at screen resolution; a
// plain file has no page and keeps libwmf's own size estimate.
bool PictureArea(WmfSession& session, const WmfPage& page, wmfD_Rect& bounds,
                 std::int64_t& width, std::int64_t& height)
{
    if (!page.placeable) {
        unsigned int displayWidth = 0, displayHeight = 0;
        if (wmf_display_size(session.Api(), &displayWidth, &displayHeight, kPixelsPerInch,
                             kPixelsPerInch) != wmf_E_None)
            return false;
        width = displayWidth;
        height = displayHeight;
        return true;
    }
    const bool drawn = bounds.BR.x > bounds.TL.x && bounds.BR.y > bounds.TL.y;
    const double left = drawn ? std::min<double>(bounds.TL.x, page.left) : page.left;
    const double top = drawn ? std::min<double>(bounds.TL.y, page.top) : page.top;
    const double right = drawn ? std::max<double>(bounds.BR.x, page.right) : page.right;
    const double bottom = drawn ? std::max<double>(bounds.BR.y, page.bottom) : page.bottom;
    const double pixelsPerPoint = kPixelsPerInch / 72.0;
    const double widthPixels = std::round((right - left) * pixelsPerPoint);
    const double heightPixels = std::round((bottom - top) * pixelsPerPoint);
    if (!(widthPixels < 1e9 && heightPixels < 1e9))  // also refuses NaN
        return false;
    bounds.TL.x = static_cast<float>(left);
    bounds.TL.y = static_cast<float>(top);
    bounds.BR.x = static_cast<float>(right);
    bounds.BR.y = static_cast<float>(bottom);
    width = static_cast<std::int64_t>(widthPixels);
    height = static_cast<std::int64_t>(heightPixels);
    return true;
}

bool RenderWmf(std::vector<std::uint8_t>& file, const WmfPage& page, QImage& out,
               std::string& error)
{
    std::lock_guard<std::mutex> guard(RendererLock());
    WmfSession session;
    if (!session.Start()) {
        error = session.Error("Cannot start the WMF renderer");
        return false;
    }
    wmf_gd_t* device = WMF_GD_GetData(session.Api());
    std::string png;
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = CollectPng;
    wmfD_Rect bounds{};
    std::int64_t width = 0, height = 0;
    if (!session.Open(file) || wmf_scan(session.Api(), 0, &bounds) != wmf_E_None
        || !PictureArea(session, page, bounds, width, height)) {
        error = session.Error("Corrupt WMF file");
        return false;
    }
    if (!CheckImageSize(width, height, error))
        return false;
    device->bbox = bounds;
    device->width = static_cast<unsigned int>(width);
    device->height = static_cast<unsigned int>(height);
    wmfD_Rect played{};
    if (wmf_play(session.Api(), 0, &played) != wmf_E_None) {
        error = session.Error("Corrupt WMF file");
        return false;
    }
    std::string pngError;
    if (!PngCodec().Decode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, out,
                           pngError)) {
        error = "Cannot render WMF file";
        return false;
    }
    return true;
}

class LibWmfCodec final : public ImageCodec {
public:
    bool Decode(std::span<const std::uint8_t> data, QImage& out, std::string& error) const override
    {
        switch (IdentifyMetafile(data)) {
        case MetafileKind::Emf:
            error = "EMF pictures are not supported";
            return false;
        case MetafileKind::Other:
            error = "Not a WMF file";
            return false;
        case MetafileKind::Wmf:
            break;
        }
        std::vector<std::uint8_t> prepared;
        WmfPage page;
        return PrepareWmf(data, prepared, page, error) && RenderWmf(prepared, page, out, error);
    }

    bool Encode(const QImage&, const EncodeOptions&, std::string&,
                std::string& error) const override
    {
        error = "Save WMF not supported";
        return false;
    }
};

}  // namespace

const ImageCodec& WmfCodec()
{
    static const LibWmfCodec codec;
    return codec;
}

}  // namespace stillwave
