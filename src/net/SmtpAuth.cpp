#include "net/SmtpAuth.h"

#include <algorithm>
#include <cstdio>

#include "platform/Md5.h"
#include "net/Base64.h"

namespace stillwave {

namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kMaxChallengeBytes = 1024;

}  // namespace

void WipeSecret(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = '\0';
    secret.clear();
}

std::array<std::uint8_t, 16> HmacMd5(std::string_view key, std::string_view text)
{
    std::array<std::uint8_t, kBlockBytes> block{};
    if (key.size() > kBlockBytes) {
        const auto reduced = Md5::Digest(key);
        std::copy(reduced.begin(), reduced.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }

    std::array<std::uint8_t, kBlockBytes> pad;
    for (std::size_t i = 0; i < kBlockBytes; ++i)
        pad[i] = block[i] ^ 0x36;
    Md5 inner;
    inner.Update(pad.data(), pad.size());
    inner.Update(text);
    std::array<std::uint8_t, 16> innerDigest;
    inner.Final(innerDigest.data());

    for (std::size_t i = 0; i < kBlockBytes; ++i)
        pad[i] = block[i] ^ 0x5c;
    Md5 outer;
    outer.Update(pad.data(), pad.size());
    outer.Update(innerDigest.data(), innerDigest.size());
    std::array<std::uint8_t, 16> digest;
    outer.Final(digest.data());
    return digest;
}

std::string PlainCredentials(std::string_view user, std::string_view password)
{
    std::string message;
    message.reserve(user.size() + password.size() + 2);
    message.push_back('\0');
    message.append(user);
    message.push_back('\0');
    message.append(password);
    std::string line = Base64::EncodeLine(message);
    WipeSecret(message);
    return line;
}

std::string CramMd5Response(std::string_view challengeText, std::string_view user,
                            std::string_view password)
{
    std::string challenge = Base64::Decode(challengeText);
    if (challenge.size() > kMaxChallengeBytes)
        challenge.resize(kMaxChallengeBytes);
    const auto digest = HmacMd5(password, challenge);
    std::string answer(user);
    answer.push_back(' ');
    for (std::uint8_t byte : digest) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        answer.append(hex, 2);
    }
    return Base64::EncodeLine(answer);
}

}  // namespace stillwave
