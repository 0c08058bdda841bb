/*
 * Checks how ExpandTemplate copies plain text through and replaces marked tags by the value of the
 * variable they name. Cases go through Expand, which starts from an empty string, and the whole
 * output is compared, so text lost or added around a tag shows too.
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
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A name runs from the first character that is no separator up to the next separator or the
    // greater-than sign. Hyphens belong to it, so a tag closed without a blank asks for "Title--",
    // which is not set, and writes nothing. What follows the name is skipped up to the
    // greater-than sign.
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

TEST(TemplateExpansionTest, AnOverlongNameDropsItsWholeTag)
{
    NamedValueList variables;
    variables.SetText("Title", "Webcam");
    // The tag after the long one must still expand, which shows that reading resumes just past the
    // dropped tag.
    const std::string longName(5000, 'N');
    EXPECT_EQ(Expand("[<!--$$$ " + longName + " --><!--$$$ Title -->]", variables), "[Webcam]");
}

}  // namespace
}  // namespace stillwave
