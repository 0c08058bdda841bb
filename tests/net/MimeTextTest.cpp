// Texts of any kind and length become 7-bit message text with short CR LF lines, and a reader
// gets them back exactly.
#include "net/MimeText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/Base64.h"
#include "net/MimeMessage.h"
#include "net/SmtpData.h"

namespace stillwave {
namespace {

using ::testing::HasSubstr;

// The escape \xbc ends before the "r", which is not a hex digit.
const std::string kTuer = "T\xc3\xbcr";  // "Tür" in UTF-8

// The text after the last CR LF is added even when it is empty, so "a\r\n" gives "a" and "". A
// bare CR or LF does not split a line and stays inside it.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Counts octets without the CR LF, the same way as the limit of 998.
std::size_t LongestLine(const std::string& text)
{
    std::size_t longest = 0;
    for (const std::string& line : Lines(text))
        longest = std::max(longest, line.size());
    return longest;
}

// What a reader makes of a header value: folds removed, then encoded words decoded (the blanks
// between two of them dropped, RFC 2047, 6.2).
std::string ReadHeaderValue(std::string value)
{
    // Only the CR LF goes; the blank that starts the continuation line belongs to the value and
    // stays.
    for (std::size_t at; (at = value.find("\r\n")) != std::string::npos;)
        value.erase(at, 2);
    std::string text;
    std::size_t position = 0;
    bool afterWord = false;
    while (position < value.size()) {
        const std::size_t word = value.find("=?UTF-8?B?", position);
        // When no word is left, word is npos and the length becomes huge, so substr takes all the
        // rest.
        std::string between = value.substr(position, word - position);
        if (word == std::string::npos) {
            text += between;
            break;
        }
        // Blanks are dropped only between two encoded words; before the first one, or next to
        // plain text, they are part of the value.
        if (!(afterWord && between.find_first_not_of(' ') == std::string::npos))
            text += between;
        // The opening mark has 10 characters. Base64 has no "?", so the first "?=" after it is the
        // end of the word, even behind padding such as "cg==?=".
        const std::size_t end = value.find("?=", word + 10);
        text += Base64::Decode(value.substr(word + 10, end - word - 10));
        position = end + 2;
        afterWord = true;
    }
    return text;
}

std::string DecodeQuotedPrintable(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out.push_back(text[i]);
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;  // soft line break
        } else {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

TEST(MimeTextTest, ProfileTextsAreUtf8OrElseLatin1)
{
    // The text is judged as a whole: if it is valid UTF-8 it stays unchanged, otherwise each byte
    // is read as Latin-1. So FC becomes C3 BC, and a lone C3, which begins a sequence that never
    // ends, becomes C3 83.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {kTuer, kTuer},
        {"T\xfcr", kTuer},                 // Latin-1
        {"\xe2\x82\xac 5", "\xe2\x82\xac 5"},  // the euro sign stays itself
        {"\xc3", "\xc3\x83"},               // a cut sequence: not UTF-8
    };
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(TextAsUtf8(bytes), utf8) << bytes;
}

TEST(MimeTextTest, EveryLineEndBecomesCrLf)
{
    // CR LF is one line end, but LF CR is two, so "a\n\rb" gets an empty line in the middle.
    const std::pair<std::string, std::string> cases[] = {
        {"a\nb", "a\r\nb"},           {"a\rb", "a\r\nb"},     {"a\r\nb", "a\r\nb"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"}, {"a\n\rb", "a\r\n\r\nb"}, {"\n.\n", "\r\n.\r\n"},
    };
    for (const auto& [text, crlf] : cases)
        EXPECT_EQ(WithCrlfLineEnds(text), crlf) << text;
}

TEST(MimeTextTest, HeaderValues)
{
    // The numbers make the words differ ("word0 word6 word12"), so a lost or moved one breaks the
    // comparison. The text also ends in a blank, which has to survive folding.
    const std::string words1100 = [] {
        std::string text;
        while (text.size() < 1100)
            text += "word" + std::to_string(text.size()) + " ";
        return text;
    }();
    const struct {
        std::string value;
        std::string written;  // empty: only the reading and the line lengths are checked
    } cases[] = {
        {"Motion at the door", "Motion at the door"},
        {std::string(989, 's'), std::string(989, 's')},  // "Subject: " and 989: 998 octets
        {kTuer, "=?UTF-8?B?VMO8cg==?="},
        {"Caf\xc3\xa9 " + kTuer, "=?UTF-8?B?Q2Fmw6kgVMO8cg==?="},
        {words1100, ""},                  // folded before blanks
        {std::string(1100, 'x'), ""},     // no blank to fold at: encoded words
        {std::string(60, 'x') + "\xc3\xbc", ""},  // a character never split across two words
        {"a    " + std::string(1000, 'b') + "   ", ""},
    };
    for (const auto& c : cases) {
        // The header name is passed along because it takes room on the first line: "Subject: "
        // uses 9 of the 998 octets.
        const std::string written = HeaderValueText("Subject", c.value);
        if (!c.written.empty()) {
            EXPECT_EQ(written, c.written);
        }
        EXPECT_TRUE(IsAscii(written));
        EXPECT_LE(LongestLine("Subject: " + written), kMaxMessageLineLength) << c.value;
        // Reading back must give the exact value, including runs of blanks and blanks at the end.
        // In the row with two accented words the blank is encoded too, since a reader drops blanks
        // between encoded words.
        EXPECT_EQ(ReadHeaderValue(written), c.value);
        // A reader could take a line of nothing but blanks for the end of the headers.
        for (const std::string& line : Lines(written))
            EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << "a blank line";
    }
    // An ASCII text folded keeps to lines of 78 characters where its words allow.
    EXPECT_LE(LongestLine("Subject: " + HeaderValueText("Subject", words1100)), 78u);
    // ASCII text that can be folded stays readable, without encoded words.
    EXPECT_EQ(HeaderValueText("Subject", words1100).find("=?"), std::string::npos);
}

TEST(MimeTextTest, FileNameParameters)
{
    const std::string long1019 = std::string(1015, 'f') + ".jpg";
    // Plain ASCII that fits stays in quotes, even with "%" or brackets. Other names use the
    // numbered form of RFC 2231, where bytes outside ASCII are written as "%" and two hex digits.
    // The name of 1019 characters is too long for one line, so it is split into pieces of 60; the
    // character set stands in the first piece only.
    const std::pair<std::string, std::string> cases[] = {
        {"cam.jpg", "name=\"cam.jpg\""},
        {"front door.jpg", "name=\"front door.jpg\""},
        {kTuer + ".jpg", "name*0*=UTF-8''T%C3%BCr.jpg"},
        {"50% off (1).jpg", "name=\"50% off (1).jpg\""},
        {long1019, "name*0*=UTF-8''" + std::string(60, 'f') + ";\r\n\tname*1*=" +
                       std::string(60, 'f')},  // checked as a prefix
    };
    for (const auto& [value, written] : cases) {
        const std::string text = ParameterText("name", value);
        // Just the start is compared, as long as the expected text, so that the long name needs
        // two pieces in the table and not all of them.
        EXPECT_EQ(text.substr(0, written.size()), written);
        EXPECT_LE(LongestLine("\t" + text + ";"), kMaxMessageLineLength);
    }
    // In the numbered form a blank must be written as %20, as there are no quotes to hold it.
    EXPECT_THAT(ParameterText("name", kTuer + " 1.jpg"), HasSubstr("T%C3%BCr%201.jpg"));
}

TEST(MimeTextTest, QuotedPrintable)
{
    // An encoded line has at most 76 characters, its soft break "=" included, so 80 letters split
    // into 75 and 5. After 74 letters "=C3" no longer fits, and the break comes before the
    // character. Blanks and tabs are encoded only at the end of a line, where mail servers may
    // strip them.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"a=b", "a=3Db"},
        {kTuer, "T=C3=BCr"},
        {"blank at the end \r\ntab\t", "blank at the end=20\r\ntab=09"},
        {std::string(80, 'y'), std::string(75, 'y') + "=\r\n" + std::string(5, 'y')},
        {std::string(74, 'y') + "\xc3\xbc", std::string(74, 'y') + "=\r\n=C3=BC"},
        {".\r\n.", ".\r\n."},  // dot-stuffing is the transport's business
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(QuotedPrintable(text), encoded);
        EXPECT_EQ(DecodeQuotedPrintable(QuotedPrintable(text)), text);
    }
}

// What a message built from such texts looks like as a whole: 7-bit, CR LF only, no line past
// 998 octets; ASCII texts that fit unchanged.
TEST(MimeTextTest, MessagesFromAnyTexts)
{
    // An empty writtenBody skips the comparison of the body. The charset and the encoding are
    // chosen separately: the long ASCII body needs quoted-printable for its length but keeps
    // iso-8859-1, while text outside ASCII gets utf-8 as well.
    const struct {
        const char* name;
        std::string subject;
        std::string body;
        std::string fileName;
        const char* charset;
        const char* encoding;
        std::string writtenBody;  // of the text part
    } cases[] = {
        {"ASCII", "Motion", "Motion seen.\r\n", "cam.jpg", "iso-8859-1", "7bit",
         "Motion seen.\r\n"},
        {"bare line ends", "a\nb", "one\ntwo\n.\nthree", "cam.jpg", "iso-8859-1", "7bit",
         "one\r\ntwo\r\n.\r\nthree"},
        {"long lines", std::string(1100, 's'), std::string(1200, 'y'),
         std::string(1015, 'f') + ".jpg", "iso-8859-1", "quoted-printable", ""},
        {"UTF-8", kTuer, kTuer + " offen\n", kTuer + ".jpg", "utf-8", "quoted-printable",
         "T=C3=BCr offen\r\n"},
        {"Latin-1", "T\xfcr", "T\xfcr offen\n", "T\xfcr.jpg", "utf-8", "quoted-printable",
         "T=C3=BCr offen\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MimeMessage message;
        message.StartMessage("a@x.org", "c@d.org", c.subject);
        ASSERT_TRUE(message.AddText(c.body));
        ASSERT_TRUE(message.AddAttachment(c.fileName, "x", 1));
        ASSERT_TRUE(message.SetHeader("X-Note", c.subject));
        const std::string text = message.Write();

        EXPECT_TRUE(IsAscii(text));
        // Converting the line ends again changes nothing, which shows that no bare CR or LF is
        // left.
        EXPECT_EQ(WithCrlfLineEnds(text), text);
        EXPECT_LE(LongestLine(text), kMaxMessageLineLength);
        // Part 0 is the top part; the text and the attachment follow in the order they were added.
        const MimePart& part = message.Parts()[1];
        EXPECT_EQ(part.headers.Find("Content-Type")->text,
                  std::string("text/plain;\r\n\tcharset=\"") + c.charset + "\"");
        EXPECT_EQ(part.headers.Find("Content-Transfer-Encoding")->text, c.encoding);
        if (!c.writtenBody.empty()) {
            EXPECT_EQ(part.body, c.writtenBody);
        }
        const std::string subject = TextAsUtf8(c.subject);
        // A header value must stay on one line, so the line break in this subject is read back as
        // a blank.
        const std::string expectedSubject = subject == "a\nb" ? "a b" : subject;
        EXPECT_EQ(ReadHeaderValue(*message.TopHeader("Subject")), expectedSubject);
        EXPECT_EQ(ReadHeaderValue(*message.TopHeader("X-Note")), expectedSubject);
        // The part keeps the readable UTF-8 name; the encoded form appears only in its headers.
        EXPECT_EQ(message.Parts()[2].fileName, TextAsUtf8(c.fileName));
        // A line that is only "." goes out doubled, so no server ends the message there.
        EXPECT_EQ(DotStuffMessage(text).find("\r\n.\r\n"), DotStuffMessage(text).size() - 5);
    }
}

}  // namespace
}  // namespace stillwave
