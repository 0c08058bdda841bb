/*
 * Checks the built-in tips and the cursor that hands them out from a stored offset. The expected
 * order comes from splitting the same text with a separate helper, so the walk is compared with an
 * independent reading. Short made-up texts cover resuming, odd bytes, overlong tips and an
 * embedded zero.
 */
#include "app/TipOfTheDay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stillwave {
namespace {

// Expects CR LF after the last line too, since the next start is the position of the line end
// found plus 2.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(TipOfTheDay, BuiltInTextHoldsNineteenTipsWithCrLfLineEnds)
{
    const std::vector<std::string> tips = Lines(BuiltInTips());
    ASSERT_EQ(tips.size(), 19u);
    EXPECT_EQ(tips.front(), "You can drag and drop images directly onto the Video Window.");
    EXPECT_EQ(tips.back(), "Multiple backgrounds are provided for your HTML pages.  Use the HTML "
                           "publisher to publish them automatically.");
}

TEST(TipOfTheDay, WalksEveryTipAndStartsAgainAfterTheLast)
{
    const std::vector<std::string> tips = Lines(BuiltInTips());
    TipCursor cursor(BuiltInTips(), 0);
    for (const std::string& tip : tips)
        EXPECT_EQ(cursor.Next(), tip);
    EXPECT_EQ(cursor.Next(), tips.front());
}

TEST(TipOfTheDay, StoredOffsetResumesOrStartsOver)
{
    // The first line end is at 5 and 6, "second" starts at 7, and the text is 15 bytes long.
    const std::string_view text = "first\r\nsecond\r\n";
    struct Case {
        long long stored;
        const char* expected;
    } cases[] = {
        {0, "first"},
        {5, "second"},           // at the line end left by the first tip
        {7, "second"},
        {15, "first"},           // at the end of the text
        {100000, "first"},       // past the end
        {-3, "first"},
    };
    for (const Case& c : cases) {
        TipCursor cursor(text, c.stored);
        EXPECT_EQ(cursor.Next(), c.expected) << "stored offset " << c.stored;
    }
}

TEST(TipOfTheDay, SkipsUnprintableBytesAndCutsLongTips)
{
    // The literal is split because a c right after \x01 would be read as one more hex digit.
    TipCursor cursor("\n\n\tab\x01" "c\td\r\n", 0);
    EXPECT_EQ(cursor.Next(), "abcd");  // the tab inside the tip is skipped, too

    const std::string longTip(1500, 'x');
    TipCursor longCursor(longTip, 0);
    EXPECT_EQ(longCursor.Next().size(), TipCursor::kMaxTipLength);
    // All 1500 characters are used up, so the cut-off rest does not come back as the next tip.
    EXPECT_EQ(longCursor.Offset(), longTip.size());

    const std::string withZero("one\r\n\0two", 9);
    TipCursor zeroCursor(withZero, 5);  // a zero byte ends the text: start again
    EXPECT_EQ(zeroCursor.Next(), "one");
}

}  // namespace
}  // namespace stillwave
