#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

namespace stillwave {
namespace {

TEST(AsciiCase, OnlyAsciiLettersMatchAcrossCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Settings", "sETTINGS", true},
        {"JpegQuality", "jpegquality", true},
        {"", "", true},
        {"jpg", "jpeg", false},
        {"jpg", "jpg ", false},
        // Neighbours of the letters differ from them by the case bit alone, yet are not letters.
        {"@[\\]^_", "`{|}~\x7F", false},
        {"A@", "a`", false},
        // Bytes past ASCII stand for themselves, whatever a Latin-1 locale would say.
        {"\xC4", "\xE4", false},
        {"\xC4x", "\xC4X", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    static_assert(EqualsIgnoringAsciiCase("Key", "KEY"), "usable in constant expressions");
    static_assert(AsciiLower('Z') == 'z' && AsciiLower('[') == '[' && AsciiLower('z') == 'z');
}

}  // namespace
}  // namespace stillwave
