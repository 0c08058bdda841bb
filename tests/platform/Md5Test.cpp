#include "platform/Md5.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace stillwave {
namespace {

struct DigestCase {
    const char* input;
    const char* hex;
};

// The test suite of RFC 1321, appendix A.5.
constexpr DigestCase kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, MatchesRfc1321Suite)
{
    for (const DigestCase& c : kRfc1321Suite)
        EXPECT_EQ(Md5::HexDigest(c.input), c.hex) << '"' << c.input << '"';
}

// Input fed in uneven pieces must give the digest of the whole, whichever block boundary a
// piece straddles.
TEST(Md5Test, PiecewiseUpdatesMatchOneUpdate)
{
    const std::string text = kRfc1321Suite[6].input;
    for (std::size_t step : {1u, 3u, 7u, 63u, 64u, 65u}) {
        Md5 md5;
        for (std::size_t at = 0; at < text.size(); at += step)
            md5.Update(std::string_view(text).substr(at, step));
        std::array<std::uint8_t, 16> digest{};
        md5.Final(digest.data());
        EXPECT_EQ(digest, Md5::Digest(text)) << "step " << step;
    }
}

TEST(Md5Test, InitRestartsAfterFinal)
{
    Md5 md5;
    md5.Update("something else");
    std::uint8_t scratch[16];
    md5.Final(scratch);
    md5.Init();
    md5.Update("abc");
    std::array<std::uint8_t, 16> digest{};
    md5.Final(digest.data());
    EXPECT_EQ(digest, Md5::Digest("abc"));
}

constexpr std::array<std::uint32_t, 4> kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                        0x10325476};

TEST(Md5Test, StateChangesOnlyOnCompleteBlocks)
{
    Md5 md5;
    EXPECT_EQ(md5.State(), kInitialState);
    md5.Update(std::string(63, 'k'));
    EXPECT_EQ(md5.State(), kInitialState);
    md5.Update("k");
    EXPECT_NE(md5.State(), kInitialState);
    const auto afterOneBlock = md5.State();
    md5.Update(std::string(63, 'k'));
    EXPECT_EQ(md5.State(), afterOneBlock);
}

// A message of under 56 bytes fits one padded block, so feeding that padded block by hand leaves
// the chaining state equal to the digest's words: the state read between updates is exactly
// the compression function's output.
TEST(Md5Test, StateAfterOneBlockIsTheCompressionOutput)
{
    std::string block(64, '\0');
    block.replace(0, 3, "abc");
    block[3] = static_cast<char>(0x80);
    block[56] = 24;  // the message length in bits, little-endian
    Md5 md5;
    md5.Update(block);

    EXPECT_EQ(md5.A(), 0x98500190u);
    EXPECT_EQ(md5.B(), 0xb04fd23cu);
    EXPECT_EQ(md5.C(), 0x7d3f96d6u);
    EXPECT_EQ(md5.D(), 0x727fe128u);
}

}  // namespace
}  // namespace stillwave
