#include "net/MimeMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/MimeAddress.h"
#include "net/MimeBoundary.h"
#include "net/MimeContentType.h"
#include "net/MimeDate.h"
#include "net/NamedValueList.h"

namespace stillwave {
namespace {

// The time is fixed at 09:05:03, so each field has one digit and shows whether it is padded.
// Nothing is normalised here: the weekday must be passed in to fit the date, and tm_year counts
// from 1900, so 2004 is stored as 104.
std::tm MakeLocal(int year, int month, int day, int weekday, long offsetEastSeconds)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_wday = weekday;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    local.tm_gmtoff = offsetEastSeconds;
    return local;
}

// Setting a name again keeps the entry's position and its first spelling: "SUBJECT" changes the
// value of entry 0, whose name stays "Subject". Three entries therefore remain after four calls.
TEST(NamedValueListTest, ReplacesInPlaceAppendsNewAndRemoves)
{
    NamedValueList list;
    ASSERT_TRUE(list.SetText("Subject", "one"));
    ASSERT_TRUE(list.SetNumber("X-Priority", 3));
    ASSERT_TRUE(list.SetText("To", "<a@b>"));
    ASSERT_TRUE(list.SetText("SUBJECT", "two"));  // same entry, any case

    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.Entries()[0].name, "Subject");
    EXPECT_EQ(list.Entries()[0].ValueText(), "two");
    EXPECT_EQ(list.Find("x-priority")->ValueText(), "3");

    // The first call removes the entry and the later ones move up, so "X-Priority" becomes entry
    // 0; the second call finds nothing and says so.
    EXPECT_TRUE(list.Remove("subject"));
    EXPECT_FALSE(list.Remove("subject"));
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Entries()[0].name, "X-Priority");

    // A name has 1 to 255 characters; the empty one and the one of 256 are refused.
    EXPECT_FALSE(list.SetText("", "x"));
    EXPECT_FALSE(list.SetText(std::string(256, 'n'), "x"));
    EXPECT_TRUE(list.SetText(std::string(255, 'n'), "x"));
}

TEST(Base64Test, EncodesTheStandardVectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\x00", "//4A"}};
    for (const auto& [plain, encoded] : cases) {
        // The last row holds a zero byte as data, where strlen would stop after two bytes, so its
        // length of 3 is given by hand. The other rows are plain C strings.
        const std::string data(plain, plain[0] == '\xff' ? 3 : std::strlen(plain));
        EXPECT_EQ(Base64::Encode(data), encoded);
        EXPECT_EQ(Base64::EncodeLine(data), encoded);
        EXPECT_EQ(Base64::Decode(encoded), data);
    }
}

// A CR LF follows every 76th data character, also at the very end; padding never starts a line.
TEST(Base64Test, BreaksLinesAfterSeventySixDataCharacters)
{
    struct Case {
        std::size_t length;
        std::vector<std::size_t> lineLengths;  // characters on each line; "+CRLF" implied but last
        bool endsWithBreak;
    };
    // Each full 3 bytes give 4 characters, so 57 bytes fill one line of 76. With 56 bytes, 18
    // groups give 72 characters and the last two bytes give three more and a "=": the line is 76
    // wide but has only 75 data characters, so no break follows. With 58, the last byte starts a
    // second line of 4.
    const Case cases[] = {
        {1, {4}, false},          // two characters and "=="
        {56, {76}, false},        // 75 data characters and one "=" on the line
        {57, {76}, true},         // exactly one full line
        {58, {76, 4}, false},
        {114, {76, 76}, true},
    };
    for (const Case& c : cases) {
        const std::string encoded = Base64::Encode(std::string(c.length, 'x'));
        std::vector<std::size_t> lines;
        std::size_t start = 0;
        // Text after the last break counts as a line only when there is some, so 57 bytes yield
        // one line of 76 and no empty second one.
        for (std::size_t end; (end = encoded.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            lines.push_back(end - start);
        if (start < encoded.size())
            lines.push_back(encoded.size() - start);
        EXPECT_EQ(lines, c.lineLengths) << c.length;
        EXPECT_EQ(encoded.size() >= 2 && encoded.substr(encoded.size() - 2) == "\r\n",
                  c.endsWithBreak)
            << c.length;
        // EncodedLength must count the breaks too, since callers size their buffers by it: 57
        // bytes need 76 + 2 = 78.
        EXPECT_EQ(encoded.size(), Base64::EncodedLength(c.length)) << c.length;
    }
    EXPECT_EQ(Base64::Encode("x"), "eA==");
    // EncodeLine is the form without breaks: 100 bytes become 136 characters on one line.
    EXPECT_EQ(Base64::EncodeLine(std::string(100, 'x')).find('\r'), std::string::npos);
}

// Whatever the capacity, nothing lands past it: neither data nor the padding.
TEST(Base64Test, EncodeNeverWritesPastItsCapacity)
{
    const std::string data(61, 'q');  // ends with one byte: two characters and "=="
    const std::size_t full = Base64::EncodedLength(data.size());
    // 61 bytes encode to 78 characters for the first 57, break included, and 8 for the other 4, so
    // the capacities run from 0 to 88. This cuts the output at each possible place, inside a
    // group, a break or the padding. The eight "#" behind the capacity are not Base64 characters,
    // so a stray write shows.
    for (std::size_t capacity = 0; capacity <= full + 2; ++capacity) {
        std::vector<char> out(capacity + 8, '#');
        const std::size_t written = Base64::Encode(out.data(), capacity, data.data(), data.size());
        EXPECT_LE(written, capacity);
        EXPECT_EQ(std::string(out.begin() + static_cast<long>(capacity), out.end()),
                  std::string(8, '#'))
            << capacity;
    }
}

TEST(Base64Test, DecodeSkipsForeignCharactersAndStopsAtTheEndMarker)
{
    const char text[] = "Zm9v\r\nYmE=trailing";
    std::uint8_t out[16];
    // Both lengths go in as limits and come back as amounts used: characters read from the text
    // and bytes written to the output.
    std::size_t textLength = std::strlen(text);
    std::size_t outLength = sizeof out;
    bool endSeen = false;
    ASSERT_TRUE(Base64::Decode(text, &textLength, out, &outLength, &endSeen));
    EXPECT_TRUE(endSeen);
    // Four characters, the skipped CR LF, "YmE" and the "=" make 10. "trailing" is not touched,
    // although its letters are valid Base64 characters.
    EXPECT_EQ(textLength, 10u);  // through the "="
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outLength), "fooba");
}

TEST(Base64Test, DecodeLeavesAnIncompleteGroupAndRespectsItsRoom)
{
    std::uint8_t out[8];
    const char text[] = "Zm9vYmFyYQ";  // "foobar" and half a group
    std::size_t textLength = std::strlen(text);
    std::size_t outLength = sizeof out;
    // Starts as true so that the check below proves the call clears it.
    bool endSeen = true;
    ASSERT_TRUE(Base64::Decode(text, &textLength, out, &outLength, &endSeen));
    EXPECT_FALSE(endSeen);
    // The two characters "YQ" are left unread for a later call with more text; that is no failure,
    // and the result is still true.
    EXPECT_EQ(textLength, 8u);
    EXPECT_EQ(outLength, 6u);

    // The call before overwrote both lengths, so they are set again. The second group would need 6
    // bytes of room, so decoding stops after the first and returns false, with 4 characters read
    // and 3 bytes written. A caller can go on from there.
    textLength = std::strlen(text);
    outLength = 4;  // room for one group only
    EXPECT_FALSE(Base64::Decode(text, &textLength, out, &outLength, &endSeen));
    EXPECT_EQ(textLength, 4u);
    EXPECT_EQ(outLength, 3u);

    EXPECT_EQ(Base64::Decode("Zm9vYmFyYQ"), "foobara");  // the whole-text form finishes it
}

TEST(MimeContentTypeTest, FirstPrefixRowWins)
{
    // The extension is compared without regard to case, and it may be longer than the table row it
    // matches: "jardiff" gets the type of a Java archive and "movie" that of a QuickTime film.
    // Unknown and empty extensions fall back to application/octet-stream.
    const std::pair<const char*, const char*> cases[] = {
        {"cam.JPG", "image/jpeg"},
        {"cam.jpeg", "image/jpeg"},
        {"cam.tga", "application/octet-stream"},
        {"cam.dib", "application/octet-stream"},
        {"C:\\pics\\cam.Tiff", "image/tiff"},
        {"page.html", "text/html"},
        {"x.jardiff", "application/java-archive"},
        {"x.movie", "video/quicktime"},
        {"x.wp5", "application/wordperfect"},
        {"x.java", "text/x-java-source"},
        {"x.zip", "application/zip"},
        {"gif", "image/gif"},  // no extension: the whole name is compared
        {"dir.d/README", "application/octet-stream"},
        {"cam.", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(ContentTypeForFile(name), type) << name;
}

TEST(MimeDateTest, ZoneTextCarriesTheSignOfTheOffset)
{
    // The sign has to come from the whole offset: at -30 minutes the hour is 0 and carries none.
    // Hours and minutes are then split from the absolute value, so -210 minutes is 3 hours 30,
    // "-0330".
    const std::pair<long, const char*> cases[] = {
        {-300 * 60, "-0500"}, {60 * 60, "+0100"},   {330 * 60, "+0530"},  {0, "+0000"},
        {-30 * 60, "-0030"},  {-210 * 60, "-0330"}, {13 * 3600, "+1300"}, {-12 * 3600, "-1200"},
        {345 * 60, "+0545"},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(ZoneText(offset), text) << offset;
}

TEST(MimeDateTest, DateLineLayout)
{
    // The day of the month is not padded ("1 Dec"), while hours, minutes and seconds have two
    // digits.
    EXPECT_EQ(DateHeaderText(MakeLocal(2004, 5, 11, 2, 7200)), "Tue, 11 May 2004 09:05:03 +0200");
    EXPECT_EQ(DateHeaderText(MakeLocal(2024, 12, 1, 0, -18000)), "Sun, 1 Dec 2024 09:05:03 -0500");
}

TEST(MimeBoundaryTest, FormatAndCounter)
{
    // The number comes first, in three hex digits. The next group packs the date: year modulo 16,
    // month, then the day in two digits, so 2004-05-11 gives 4, 5 and 0B, and 2023-12-31 gives 7,
    // C and 1F. The four words follow, the last two without a dot between them.
    const std::array<std::uint32_t, 4> words = {0x1A2B3C4D, 0x5E6F7081, 0x92A3B4C5, 0xD6E7F809};
    EXPECT_EQ(FormatBoundary(0x1F, MakeLocal(2004, 5, 11, 2, 0), words),
              "----_=_NextPart_01F_450B_1A2B3C4D.5E6F7081.92A3B4C5D6E7F809");
    EXPECT_EQ(FormatBoundary(0x20, MakeLocal(2023, 12, 31, 0, 0), {0, 0, 0, 1}),
              "----_=_NextPart_020_7C1F_00000000.00000000.0000000000000001");

    BoundaryCounter counter;
    // A new counter starts at 0x1F, not at 0 or 1.
    EXPECT_EQ(counter.Next(), 0x1Fu);
    EXPECT_EQ(counter.Next(), 0x20u);
}

// Two messages made one after the other take consecutive numbers and different digests.
TEST(MimeBoundaryTest, EveryMessageGetsItsOwnBoundary)
{
    MimeMessage first;
    MimeMessage second;
    first.StartMessage("a@b.org", "c@d.org", "");
    second.StartMessage("a@b.org", "c@d.org", "");
    const std::string a = first.Boundary();
    const std::string b = second.Boundary();
    // The fixed size is checked first, because the substr calls below rely on fixed positions: the
    // prefix takes 16 characters, the number 3, and the digest begins at 25.
    ASSERT_EQ(a.size(), std::strlen("----_=_NextPart_01F_450B_1A2B3C4D.5E6F7081.92A3B4C5D6E7F809"));
    EXPECT_THAT(a, ::testing::MatchesRegex("----_=_NextPart_[0-9A-F]{3}_[0-9A-F]{4}_[0-9A-F]{8}"
                                           "\\.[0-9A-F]{8}\\.[0-9A-F]{16}"));
    EXPECT_EQ(std::stoul(b.substr(16, 3), nullptr, 16), std::stoul(a.substr(16, 3), nullptr, 16) + 1);
    EXPECT_NE(a.substr(25), b.substr(25));
}

// Builds the expected start of a message, so that the tests can compare the complete text and not
// just pieces of it. The message must have been started, since TopHeader gives null for a header
// that is not there.
class MimeMessageTest : public ::testing::Test {
protected:
    // The parts of the top header block that depend on the moment.
    std::string TopHeaders(const MimeMessage& message, const std::string& addressHeaders)
    {
        // The block ends right after the boundary, without a line end, because what comes next
        // depends on the parts; callers add the CR LF themselves.
        return addressHeaders + "Date: " + *message.TopHeader("Date") +
               "\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed;\r\n\tboundary=\"" + message.Boundary() + "\"\r\n"
               "X-Time-Zone: " + *message.TopHeader("X-Time-Zone") + "\r\n"
               "X-Priority: 3\r\n"
               "X-MIME-Encoder: Orvello MIME Encoder (www.orvello.example) 1.01\r\n\r\n"
               "This message is in MIME format. Since your mail\r\n"
               "reader does not understand this format, some or\r\n"
               "all of this message may not be legible.\r\n\r\n--" + message.Boundary();
    }
};

TEST_F(MimeMessageTest, WritesTextAndAttachmentPartsInOrder)
{
    MimeMessage message;
    ASSERT_NE(message.StartMessage("Ops <ops@example.net>; desk@example.net",
                                   "Front Door <cam@example.org>", "Motion at the door"),
              nullptr);
    ASSERT_TRUE(message.AddText("Cafe seen.\r\n.hidden line"));
    // 57 bytes make exactly one full Base64 line, the case where the encoded text ends in its own
    // CR LF. The values i * 7 are all different and include a zero byte and bytes above 127, so a
    // wrong order or a stop at zero would show.
    std::string picture(57, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(message.AddAttachment("cam.JPG", picture.data(), picture.size()));

    // The CR LF CR LF before a boundary is added even when the body already ends in a line break,
    // as the picture does. The line ".hidden line" stays as it is: doubling leading dots is left
    // to the sending step.
    const std::string expected =
        TopHeaders(message,
                   "From: <cam@example.org>\r\n"
                   "To: <ops@example.net>,\r\n\t<desk@example.net>\r\n"
                   "Subject: Motion at the door\r\n") +
        "\r\n"
        "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
        "Content-Transfer-Encoding: 7bit\r\n\r\n"
        "Cafe seen.\r\n.hidden line"
        "\r\n\r\n--" + message.Boundary() + "\r\n"
        "Content-Type: image/jpeg;\r\n\tname=\"cam.JPG\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment;\r\n\tfilename=\"cam.JPG\"\r\n\r\n" +
        Base64::Encode(picture) +  // one full line and its CR LF
        "\r\n\r\n--" + message.Boundary() + "--\r\n";
    EXPECT_EQ(message.Write(), expected);
    EXPECT_EQ(Base64::Encode(picture).size(), 78u);
}

TEST_F(MimeMessageTest, MeasuresThenFillsExactly)
{
    MimeMessage message;
    message.StartMessage("a@b.org", "", "");
    // The temporary string is gone after this statement, so the writes below work only if the
    // message holds its own bytes.
    message.AddAttachment("big.png", std::string(1000, 'z').data(), 1000);
    // Without a buffer Write returns the size it needs, including the terminating zero.
    const std::size_t needed = message.Write(nullptr, 0);

    // One byte too few gives 0 and leaves the buffer untouched, so a caller never gets half a
    // message.
    std::vector<char> small(needed - 1, '#');
    EXPECT_EQ(message.Write(small.data(), small.size()), 0u);
    EXPECT_EQ(std::string(small.begin(), small.end()), std::string(needed - 1, '#'));

    // The extra byte lies outside the size passed in and must keep its "#"; the zero takes the
    // last byte inside it.
    std::vector<char> exact(needed + 1, '#');
    ASSERT_EQ(message.Write(exact.data(), needed), needed);
    EXPECT_EQ(exact[needed - 1], '\0');
    EXPECT_EQ(exact[needed], '#');
    EXPECT_EQ(std::string(exact.data()), message.Write());
}

TEST_F(MimeMessageTest, OnlyTheTopPartAndMissingHeaders)
{
    MimeMessage message;
    // A text without any address counts like an empty one: the header is left out, not written
    // with an empty value.
    message.StartMessage("no address", "", "");
    ASSERT_TRUE(message.SetHeader("X-Unsent", "1"));
    EXPECT_EQ(message.TopHeader("To"), nullptr);
    EXPECT_EQ(message.TopHeader("From"), nullptr);
    EXPECT_EQ(message.TopHeader("Subject"), nullptr);

    // An empty part follows the preamble: a multipart message has one part at least.
    std::string expected =
        TopHeaders(message, "") + "\r\n\r\n\r\n\r\n--" + message.Boundary() + "--\r\n";
    // A header set later goes to the end of the top block, so it is inserted before the blank line
    // that closes the block.
    expected.insert(expected.find("\r\n\r\nThis message"), "\r\nX-Unsent: 1");
    EXPECT_EQ(message.Write(), expected);
    EXPECT_FALSE(message.AddText(""));
    // The length is given because the view would otherwise end at the zero byte and repeat the
    // empty case above.
    EXPECT_FALSE(message.AddText(std::string_view("\0abc", 4)));
}

// Outside texts cannot start header lines of their own or leave their quotes.
TEST_F(MimeMessageTest, HeaderValuesStayOnTheirLine)
{
    MimeMessage message;
    EXPECT_FALSE(message.SetHeader("X-Unsent", "1"));  // nothing started yet
    EXPECT_FALSE(message.AddText("early"));
    // CR and LF each become one blank, which is why two blanks are expected after "Hi" and one
    // between "one" and "two".
    message.StartMessage("a@b.org", "c@d.org", "Hi\r\nBcc: victim@example.org");
    EXPECT_TRUE(message.SetHeader("X-Note", "one\ntwo"));
    // Values are mended but names are refused: a colon or line break in a name would change where
    // the header begins or ends.
    EXPECT_FALSE(message.SetHeader("Bad: name", "x"));
    EXPECT_FALSE(message.SetHeader("Bad\r\nName", "x"));
    // The file name stands in quotes, so its own quote becomes "_" and each line break character a
    // blank.
    message.AddAttachment("a\".jpg\r\nX-Evil: 1", "x", 1);

    const std::string text = message.Write();
    EXPECT_THAT(text, ::testing::HasSubstr("Subject: Hi  Bcc: victim@example.org\r\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("X-Note: one two\r\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("name=\"a_.jpg  X-Evil: 1\"\r\n"));
    // The words may stay in the text as long as they do not begin a line, where a mail reader
    // would take them for headers.
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("\nBcc")));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("\nX-Evil")));
}

}  // namespace
}  // namespace stillwave
