/*
 * Checks how ExpandTemplate puts named values into HTML text, comparing whole output strings. The
 * tests fill a NamedValueList, run a template through Expand and compare the result. Together they
 * fix where a tag begins and ends, how values are escaped, and what happens to a very long name.
 */
#include "delivery/TemplateExpansion.h"

#include "net/NamedValueList.h"

#include <gtest/gtest.h>

#include <string>

namespace stillwave {
namespace {

std::string Expand(const std::string& text, const NamedValueList& variables)
{
    std::string out;
    ExpandTemplate(text, variables, out);
    return out;
}

TEST(TemplateExpansionTest, ReplacesTagsAsTheMarkerRulesSay)
{
    NamedValueList variables;
    variables.SetText("Title", "Webcam");
    variables.SetText("Caption", "Garden");
    variables.SetNumber("Refresh_Interval", 30);
    // The text and expected members are std::string, so bytes outside ASCII and line breaks go in
    // as they stand; name is only printed when a row fails.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A name runs on until a separator or '>', and hyphens belong to it. "<!--$$$Title-->"
    // therefore asks for "Title--", which is not set, and gives nothing, while "<!--$$$ Title -->"
    // asks for "Title" and drops the rest up to '>'.
    const Case cases[] = {
        {"plain tag", "<h1><!--$$$ Title --></h1>", "<h1>Webcam</h1>"},
        {"name in any case", "<!--$$$ tItLe -->", "Webcam"},
        {"number as unsigned decimal", "every <!--$$$ Refresh_Interval --> s", "every 30 s"},
        {"unknown name writes nothing", "a<!--$$$ Nothing -->b", "ab"},
        {"tags back to back", "<!--$$$ Title --><!--$$$ Caption -->", "WebcamGarden"},
        {"closing hyphens in the name", "<!--$$$Title-->", ""},
        {"name ends at >", "<!--$$$Title>!", "Webcam!"},
        {"line breaks and tabs before the name", "<!--$$$\r\n\tTitle -->", "Webcam"},
        {"bytes past the tilde separate", "<!--$$$\xC3\xA9Title\xC3\xA9 -->", "Webcam"},
        {"no closing > drops the rest", "x<!--$$$ Title and more", "xWebcam"},
        {"text after the last tag", "<!--$$$ Title --> live", "Webcam live"},
        // The marker counts only where more than its seven characters remain.
        {"marker at the very end is text", "end<!--$$$", "end<!--$$$"},
        {"marker then blanks to the end", "end<!--$$$ \r\n", "end"},
        {"marker then one name character", "end<!--$$$T", "end"},
        {"no marker", "<!-- plain comment -->", "<!-- plain comment -->"},
        {"broken marker", "<!--$$ Title -->", "<!--$$ Title -->"},
        {"empty template", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.text, variables), c.expected) << c.name;
}

// Values are text: whatever they hold reads as itself in text and in quoted attributes and
// cannot end either, and a value that already holds a reference is not taken as markup.
TEST(TemplateExpansionTest, ValuesAreWrittenAsTextNeverAsMarkup)
{
    NamedValueList variables;
    variables.SetText("Title", "</title><script>alert(1)</script>");
    variables.SetText("Image_File", "x.jpg\" onerror=\"alert(1)");
    variables.SetText("Caption", "Tom's 'Bay' & Co &amp; <b>");
    variables.SetText("Background_Color", "#FFFFFF");
    variables.SetNumber("Refresh_Interval", 30);
    // The template's own markup stays as it is; the escaping touches only the inserted value.
    EXPECT_EQ(Expand("<title><!--$$$ Title --></title>", variables),
              "<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>");
    EXPECT_EQ(Expand("<img src=\"<!--$$$ Image_File -->\">", variables),
              "<img src=\"x.jpg&quot; onerror=&quot;alert(1)\">");
    // The '&' of "&amp;" is escaped again, to "&amp;amp;", so the reader sees the value's
    // characters exactly as they were set.
    EXPECT_EQ(Expand("<p title='<!--$$$ Caption -->'>", variables),
              "<p title='Tom&#39;s &#39;Bay&#39; &amp; Co &amp;amp; &lt;b&gt;'>");
    EXPECT_EQ(Expand("<!--$$$ Background_Color -->;<!--$$$ Refresh_Interval -->", variables),
              "#FFFFFF;30");
}

TEST(TemplateExpansionTest, AnOverlongNameDropsItsWholeTag)
{
    NamedValueList variables;
    variables.SetText("Title", "Webcam");
    // The tag after the long one must still expand, and both brackets must survive, so skipping
    // has to stop exactly at the long tag's own '>'.
    const std::string longName(5000, 'N');
    EXPECT_EQ(Expand("[<!--$$$ " + longName + " --><!--$$$ Title -->]", variables), "[Webcam]");
}

}  // namespace
}  // namespace stillwave
