#include "delivery/HtmlPublisher.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "delivery/PublisherVariables.h"
#include "delivery/TemplateExpansion.h"
#include "frame/FrameSurface.h"
#include "log/EventLog.h"
#include "platform/Rect.h"
#include "platform/UserStore.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace stillwave {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

constexpr char kChromium[] = "/usr/bin/chromium";
constexpr int kPictureWidth = 336;  // the sample picture's own size, as the video window's
constexpr int kPictureHeight = 240;
// Values that the pages hold as text, written with character references (the picture names too).
constexpr char kTitle[] = "Harbour & Bay's <Webcam>";
constexpr char kBackgroundName[] = "Sun & Sea's.jpg";

// Something that looks like a desktop, in place of the offscreen platform's empty screen.
bool DrawDesktop(FrameSurface& surface, std::uint32_t width, std::uint32_t height)
{
    if (!surface.EnsureSize(nullptr, Rect{0, 0, static_cast<std::int32_t>(width),
                                          static_cast<std::int32_t>(height)}))
        return false;
    QPainter painter(&surface.Image());
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(120, 170, 220));
    painter.fillRect(QRect(0, 0, width, height), sky);
    painter.fillRect(QRect(0, height - 18, width, 18), QColor(30, 30, 40));
    painter.fillRect(QRect(30, 30, width / 2, height / 2), QColor(240, 240, 235));
    painter.fillRect(QRect(30, 30, width / 2, 14), QColor(60, 110, 190));
    return true;
}

struct Visit {
    std::string label;
    int width;
    int height;
    bool mobile;
    double watchRefreshSeconds;
};

class SchemeBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(kChromium))
            GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it)";
        const char* keep = std::getenv("STILLWAVE_SCREENSHOTS");
        screenshots_ = keep && *keep ? std::string(keep) : shots_.Path();
        fs::create_directories(screenshots_);
    }

    // Builds the scheme's site with pictures, as "Sample" does.
    std::string Generate(const std::string& scheme, bool withBackground)
    {
        ConfigTree tree;
        Settings settings(tree);
        settings.SetText(SettingId::HTMLScheme, scheme);
        settings.SetNumber(SettingId::Interval, 2);
        settings.SetText(SettingId::ImageFileName, "Door & Yard's.jpg");
        settings.SetText(SettingId::ScreenShotFileName, "Screen & Desk's.jpg");
        settings.SetNumber(SettingId::SShotWidth, 320);
        settings.SetNumber(SettingId::SShotHeight, 240);
        const std::string data = STILLWAVE_SHIPPED_DATA;
        if (withBackground) {
            // A name that a page must escape in its markup and still reach.
            const std::string background = site_.File(kBackgroundName);
            fs::copy_file(data + "/HTML Background Images/Blue Mist.jpg", background,
                          fs::copy_options::overwrite_existing);
            settings.SetNumber(SettingId::HTMLEnableBckGrndImage, 1);
            settings.SetText(SettingId::HTMLBckGrndImage, background);
        }
        tree.SetString(kHtmlVariablesGroup, "Title", kTitle);
        tree.SetString(kHtmlVariablesGroup, "Caption", "The view over the bay");

        const std::string home = site_.File(scheme + (withBackground ? "-bg" : ""));
        PublisherSources sources;
        sources.captureConnected = [] { return false; };  // the built-in sample picture
        sources.screenShot = DrawDesktop;
        HtmlPublisher publisher(tree, log_, {data, home}, sources);
        NamedValueList variables = LoadPublisherVariables(tree, {kPictureWidth, kPictureHeight});
        EXPECT_EQ(publisher.GenerateSite(variables, true), HtmlPublisher::Result::Done)
            << publisher.Failure();
        return publisher.SampleFolder();
    }

    QJsonObject Open(const std::string& page, const std::string& screenshot, const Visit& visit)
    {
        std::vector<std::string> arguments{STILLWAVE_DELIVERY_SCRIPTS "/browser_check.py",
                                           kChromium, page, screenshot,
                                           "--width", std::to_string(visit.width),
                                           "--height", std::to_string(visit.height)};
        if (visit.mobile)
            arguments.push_back("--mobile");
        if (visit.watchRefreshSeconds > 0) {
            arguments.push_back("--watch-refresh");
            arguments.push_back(QString::number(visit.watchRefreshSeconds).toStdString());
        }
        const test::RunResult browser = test::RunProgram("/usr/bin/python3", arguments, 120000);
        EXPECT_TRUE(browser.finished) << browser.error << browser.errorOutput;
        return QJsonDocument::fromJson(QByteArray::fromStdString(browser.output)).object();
    }

    static int DistinctColours(const std::string& png)
    {
        const QImage image(QString::fromStdString(png));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        }
        return colours.size();
    }

    TempDir site_;
    TempDir shots_;
    std::string screenshots_;
    UserStore store_;
    EventLog log_{store_};
};

TEST_F(SchemeBrowserTest, EveryShippedSchemeShowsTheCameraPictureWithoutErrors)
{
    std::vector<std::string> schemes;
    for (const auto& entry : fs::directory_iterator(STILLWAVE_SHIPPED_DATA "/HTML Schemes"))
        schemes.push_back(entry.path().filename().string());
    ASSERT_GE(schemes.size(), 3u);

    for (const std::string& scheme : schemes) {
        const bool modern = ReadFile(STILLWAVE_SHIPPED_DATA "/HTML Schemes/" + scheme +
                                     "/webcam.htm").find("<noscript>") != std::string::npos;
        const Visit visits[] = {
            {"desktop", 1024, 768, false, modern ? 3.5 : 0},
            {"phone", 390, 844, true, 0},
        };
        for (const Visit& visit : visits) {
            SCOPED_TRACE(scheme + ", " + visit.label);
            const bool phone = visit.mobile;
            const std::string sample = Generate(scheme, phone);  // the phone visit has a background
            std::string name = scheme + "-" + visit.label + ".png";
            std::replace(name.begin(), name.end(), ' ', '_');
            const std::string screenshot = screenshots_ + "/" + name;
            const QJsonObject report = Open(sample + "/webcam.htm", screenshot, visit);

            ASSERT_FALSE(report.isEmpty()) << "the browser check reported nothing";
            ASSERT_FALSE(report.contains(QStringLiteral("failure")))
                << report.value(QStringLiteral("failure")).toString().toStdString();
            EXPECT_TRUE(report.value(QStringLiteral("loaded")).toBool());
            EXPECT_TRUE(report.value(QStringLiteral("errors")).toArray().isEmpty())
                << QJsonDocument(report.value(QStringLiteral("errors")).toArray()).toJson().toStdString();
            EXPECT_EQ(report.value(QStringLiteral("title")).toString().toStdString(), kTitle);
            const std::string background =
                report.value(QStringLiteral("background")).toString().toStdString();
            if (phone) {  // loaded under its own name: a failed load is among the errors
                EXPECT_THAT(background, ::testing::EndsWith("Sea's.jpg\")")) << background;
            }

            const QJsonObject picture = report.value(QStringLiteral("picture")).toObject();
            ASSERT_FALSE(picture.isEmpty()) << "no element with id \"webcam\"";
            EXPECT_TRUE(picture.value(QStringLiteral("complete")).toBool());
            EXPECT_EQ(picture.value(QStringLiteral("naturalWidth")).toInt(), kPictureWidth);
            EXPECT_EQ(picture.value(QStringLiteral("naturalHeight")).toInt(), kPictureHeight);
            const int shownWidth = picture.value(QStringLiteral("shownWidth")).toInt();
            const int shownHeight = picture.value(QStringLiteral("shownHeight")).toInt();
            if (phone) {
                // Scaled down to fit when need be, its shape kept, and nothing to scroll sideways.
                EXPECT_GT(shownWidth, 200);
                EXPECT_NEAR(shownHeight * kPictureWidth, shownWidth * kPictureHeight, kPictureWidth);
                EXPECT_LE(report.value(QStringLiteral("scrollWidth")).toInt(), visit.width);
            } else {
                EXPECT_EQ(shownWidth, kPictureWidth);
                EXPECT_EQ(shownHeight, kPictureHeight);
            }
            if (visit.watchRefreshSeconds > 0) {
                EXPECT_TRUE(report.value(QStringLiteral("refreshed")).toBool())
                    << "the picture was not renewed in place";
            }
            EXPECT_GT(DistinctColours(screenshot), 32) << "a blank screenshot: " << screenshot;
        }
    }
}

TEST(SchemeMarkupTest, APageThatReloadsInPlaceAlsoReloadsWithoutScript)
{
    for (const auto& entry : fs::directory_iterator(STILLWAVE_SHIPPED_DATA "/HTML Schemes")) {
        const std::string page = ReadFile((entry.path() / "webcam.htm").string());
        SCOPED_TRACE(entry.path().filename().string());
        ASSERT_FALSE(page.empty()) << "every scheme has its webcam.htm";
        EXPECT_NE(page.find("http-equiv=\"refresh\" content=\"<!--$$$ Refresh_Interval -->\""),
                  std::string::npos);
        EXPECT_NE(page.find("id=\"webcam\""), std::string::npos);
    }
}

// The pages of every shipped scheme, as (file name, template text).
std::vector<std::pair<std::string, std::string>> ShippedTemplates()
{
    std::vector<std::pair<std::string, std::string>> templates;
    for (const auto& scheme : fs::directory_iterator(STILLWAVE_SHIPPED_DATA "/HTML Schemes")) {
        for (const auto& file : fs::directory_iterator(scheme.path())) {
            if (file.path().extension() == ".htm" || file.path().extension() == ".html")
                templates.emplace_back(scheme.path().filename().string() + "/" +
                                           file.path().filename().string(),
                                       ReadFile(file.path().string()));
        }
    }
    return templates;
}

// Every variable the template names, holding `value`.
NamedValueList EveryVariableHolding(const std::string& text, const std::string& value)
{
    NamedValueList variables;
    static const QRegularExpression kTag(QStringLiteral("<!--\\$\\$\\$\\s*([^\\s>]+)"));
    auto tags = kTag.globalMatch(QString::fromStdString(text));
    while (tags.hasNext())
        variables.SetText(tags.next().captured(1).toStdString(), value);
    return variables;
}

// What makes the structure of a page: tags and attribute quotes.
std::string MarkupCharacters(const std::string& page)
{
    std::string kept;
    std::copy_if(page.begin(), page.end(), std::back_inserter(kept),
                 [](char c) { return c == '<' || c == '>' || c == '"' || c == '\''; });
    return kept;
}

// A page built with every variable holding markup and quotes has the structure of the page
// built with plain values: no value opens a tag or ends an attribute or an element.
TEST(SchemeMarkupTest, HostileVariablesAddNoMarkup)
{
    const std::string hostile = "\"'></title></style><script>alert(1)</script>"
                                "<img src=x onerror=alert(2)>&";
    const auto templates = ShippedTemplates();
    ASSERT_GE(templates.size(), 3u);
    for (const auto& [name, text] : templates) {
        SCOPED_TRACE(name);
        std::string plain;
        ExpandTemplate(text, EveryVariableHolding(text, "v"), plain);
        std::string page;
        ExpandTemplate(text, EveryVariableHolding(text, hostile), page);
        EXPECT_EQ(MarkupCharacters(page), MarkupCharacters(plain));
        EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    }
}

// Inside <style> and <script> a browser reads no character references, so a value written there
// would show its references ("Sun &amp; Sea.jpg") and the shipped pages keep their tags out.
TEST(SchemeMarkupTest, NoVariableInsideStyleOrScript)
{
    for (const auto& [name, text] : ShippedTemplates()) {
        SCOPED_TRACE(name);
        for (const std::string element : {"style", "script"}) {
            for (std::size_t open = text.find("<" + element); open != std::string::npos;
                 open = text.find("<" + element, open + 1)) {
                const std::size_t body = text.find('>', open);  // after the opening tag
                const std::size_t close = text.find("</" + element, body);
                const std::string inside = text.substr(body, close - body);
                EXPECT_EQ(inside.find("<!--$$$"), std::string::npos) << inside;
            }
        }
    }
}

}  // namespace
}  // namespace stillwave
