#include "imaging/PcxRle.h"

#include <algorithm>
#include <cstring>

namespace stillwave {

bool PcxRleReader::Fill(std::uint8_t* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (runLeft_ > 0) {
            const std::size_t take = std::min(runLeft_, count - done);
            std::memset(out + done, runValue_, take);
            runLeft_ -= take;
            done += take;
            continue;
        }
        if (pos_ >= data_.size())
            return false;
        const std::uint8_t byte = data_[pos_++];
        if (!encoded_ || (byte & 0xC0) != 0xC0) {
            out[done++] = byte;
            continue;
        }
        if (pos_ >= data_.size())
            return false;
        runLeft_ = byte & 0x3F;
        runValue_ = data_[pos_++];
    }
    return true;
}

}  // namespace stillwave
