/*
 * Exclusive-ors data with a keystream, which NextBlock refills whenever Apply has used up 16
 * bytes.
 */
#include "config/ProfileCipher.h"

namespace stillwave {

ProfileCipher::ProfileCipher(std::string_view key) : key_(key) {}

void ProfileCipher::Apply(char* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (used_ == block_.size())
            NextBlock();
        data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ block_[used_++]);
    }
}

void ProfileCipher::NextBlock()
{
    // md5_ is never reset: each block builds on all earlier feeds, so blocks cannot be skipped or
    // reordered.
    md5_.Update(key_);
    const auto& state = md5_.State();
    for (std::size_t word = 0; word < state.size(); ++word) {
        for (std::size_t byte = 0; byte < 4; ++byte)
            block_[word * 4 + byte] = static_cast<std::uint8_t>(state[word] >> (8 * byte));
    }
    used_ = 0;
}

}  // namespace stillwave
