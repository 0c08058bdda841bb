// Placeholder until the codec lands: every call fails with a clear text.
#include "imaging/ImageCodec.h"

namespace stillwave {
namespace {

class PendingJp2Codec final : public ImageCodec {
public:
    bool Decode(std::span<const std::uint8_t>, QImage&, std::string& error) const override
    {
        error = "Format not available";
        return false;
    }
    bool Encode(const QImage&, const EncodeOptions&, std::string&, std::string& error) const override
    {
        error = "Format not available";
        return false;
    }
};

}  // namespace

const ImageCodec& Jp2Codec()
{
    static const PendingJp2Codec codec;
    return codec;
}

}  // namespace stillwave
