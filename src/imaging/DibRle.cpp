#include "imaging/DibRle.h"

namespace stillwave {

namespace {

// Where the stream's pixels go: rows in file order, dropping whatever falls outside the picture.
class RleCanvas {
public:
    RleCanvas(const DibLayout& layout, QImage& image) : layout_(layout), image_(image)
    {
        image_.fill(PaletteColour(layout_.palette, 0));
    }

    void Put(unsigned index)
    {
        if (x_ < layout_.width && y_ < layout_.height) {
            const std::int64_t line = layout_.topDown ? y_ : layout_.height - 1 - y_;
            auto* row = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(line)));
            row[x_] = PaletteColour(layout_.palette, index);
        }
        ++x_;
    }
    bool RowFull() const { return x_ >= layout_.width; }
    void NextRow()
    {
        x_ = 0;
        ++y_;
    }
    void Move(unsigned right, unsigned down)
    {
        x_ += right;
        y_ += down;
    }

private:
    const DibLayout& layout_;
    QImage& image_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

// The index of pixel `i` of an absolute block: bytes for RLE8, nibbles (high first)
// for RLE4.
unsigned IndexAt(const std::uint8_t* bytes, unsigned i, bool nibbles)
{
    if (!nibbles)
        return bytes[i];
    const std::uint8_t byte = bytes[i / 2];
    return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

}  // namespace

bool DecodeDibRle(const DibLayout& layout, std::span<const std::uint8_t> data, QImage& image)
{
    const bool nibbles = layout.compression == kDibRle4;
    RleCanvas canvas(layout, image);
    std::size_t pos = 0;
    while (data.size() - pos >= 2) {
        const unsigned count = data[pos];
        const unsigned code = data[pos + 1];
        pos += 2;
        if (count > 0) {  // a run: `count` pixels from the one byte `code`
            for (unsigned i = 0; i < count && !canvas.RowFull(); ++i)
                canvas.Put(!nibbles ? code : i % 2 == 0 ? code >> 4 : code & 0x0F);
            continue;
        }
        if (code == 0) {
            canvas.NextRow();
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (data.size() - pos < 2)
                return false;
            canvas.Move(data[pos], data[pos + 1]);
            pos += 2;
        } else {  // absolute: `code` pixels follow, padded to a 16-bit boundary
            const std::size_t bytes = nibbles ? (code + 1) / 2 : code;
            const std::size_t padded = (bytes + 1) & ~std::size_t{1};
            if (data.size() - pos < padded)
                return false;
            for (unsigned i = 0; i < code && !canvas.RowFull(); ++i)
                canvas.Put(IndexAt(data.data() + pos, i, nibbles));
            pos += padded;
        }
    }
    return false;
}

}  // namespace stillwave
