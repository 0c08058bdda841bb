#include "overlay/OverlayRenderer.h"

#include "frame/DibImage.h"
#include "frame/FrameSurface.h"
#include "effects/EffectCatalogue.h"
#include "effects/EffectChain.h"
#include "imaging/Picture.h"
#include "log/EventLog.h"
#include "overlay/CalendarFace.h"
#include "overlay/ClockFace.h"
#include "overlay/DecodedPicture.h"
#include "overlay/DateTimeText.h"
#include "overlay/OverlayElement.h"
#include "overlay/OverlaySet.h"
#include "overlay/TextPainter.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace stillwave {
namespace {

using namespace overlay_option;
using namespace text_format;
using test::TempDir;

constexpr std::uint32_t kDefaultTextFlags = 0x300105;
constexpr QRgb kGrey = 0xFF808080;

ClockTime At(int year, int month, int day, int dayOfWeek, int hour, int minute, int second)
{
    return ClockTime{year, month, day, dayOfWeek, hour, minute, second};
}

// Local and universal time differ, so a test sees which one an element read.
OverlayDrawContext FixedClock(ClockTime local, ClockTime universal, EventLog* log = nullptr)
{
    OverlayDrawContext context;
    context.log = log;
    context.clock = [local, universal](bool gmt) { return gmt ? universal : local; };
    return context;
}

FrameSurface MakeFrame(int width, int height, QRgb fill = kGrey)
{
    FrameSurface frame;
    EXPECT_TRUE(frame.EnsureSize(nullptr, 0, 0, width, height));
    frame.Image().fill(fill);
    return frame;
}

void UseFont(OverlayElement& element, int height, int weight = 700, int escapement = 0)
{
    element.Font.SetFaceName("Arial");
    element.Font.height = height;
    element.Font.weight = weight;
    element.Font.escapement = escapement;
}

OverlayElement& AddText(OverlaySet& set, ElementType type, Rect box, std::string_view text = {})
{
    OverlayElement& element = *set.Add();
    element.Type = static_cast<std::uint32_t>(type);
    element.rect = box;
    element.Data.Set(text);
    element.Color = 0xFFFFFF;
    element.Flags = kDefaultTextFlags;
    UseFont(element, -20);
    return element;
}

// The smallest box holding every pixel for which `match` holds; empty when none does.
template <typename Match>
Rect BoundsOf(const QImage& image, Match match)
{
    Rect bounds{image.width(), image.height(), 0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y))) {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                bounds.right = std::max(bounds.right, x + 1);
                bounds.bottom = std::max(bounds.bottom, y + 1);
            }
    return bounds;
}

bool IsLight(QRgb pixel) { return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240; }

int CountDifferent(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
    return count;
}

// Rasterisers differ a little at the edges of glyphs and curves, so a frame matches its
// reference when at most `allowedPerMille` of its pixels differ by more than a quarter of the
// range in some channel. STILLWAVE_UPDATE_REFERENCES=1 writes the references afresh.
void ExpectMatchesReference(const QImage& image, const std::string& name, int allowedPerMille)
{
    const std::string path = test::Fixture("overlay/" + name);
    if (std::getenv("STILLWAVE_UPDATE_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(image.save(QString::fromStdString(path)));
    }
    const QImage reference =
        QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << path;
    ASSERT_EQ(reference.size(), image.size());
    int off = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            off += std::abs(qRed(a) - qRed(b)) > 64 || std::abs(qGreen(a) - qGreen(b)) > 64 ||
                   std::abs(qBlue(a) - qBlue(b)) > 64;
        }
    EXPECT_LE(off, image.width() * image.height() * allowedPerMille / 1000) << name;
}

// A 40 x 20 picture: the left half magenta (the key colour below), the right half blue.
std::string WriteTestPicture(const TempDir& dir, const std::string& name = "pic.png")
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    Picture picture(image);
    const std::string path = dir.File(name);
    EXPECT_TRUE(picture.Save(path, ImageType::Png));
    return path;
}

// A picture whose pixels say where they are: red grows to the right, green downwards.
std::string WriteGradientPicture(const TempDir& dir, const std::string& name, int width,
                                 int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / std::max(width - 1, 1),
                                      y * 255 / std::max(height - 1, 1), 96));
    Picture picture(image);
    const std::string path = dir.File(name);
    EXPECT_TRUE(picture.Save(path, ImageType::Png));
    return path;
}

constexpr std::uint32_t kMagenta = 0xFF00FF;

// Whether the prepared picture is still the one `Stamp` marked: a new one has fresh pixels.
void Stamp(OverlayElement& element) { element.picture->Bits()[0] = 0x7B; }
bool Stamped(const OverlayElement& element)
{
    return element.picture && !element.picture->IsEmpty() && element.picture->Bits()[0] == 0x7B;
}

// --- Texts of time and date elements -------------------------------------------------------

TEST(OverlayTextTest, TimeAndDateElementsShowTheirClockInEveryStyle)
{
    const ClockTime christmas = At(2002, 12, 25, 3, 19, 5, 9);
    const ClockTime otherZone = At(2009, 1, 5, 1, 0, 0, 5);
    struct Case {
        ElementType type;
        std::uint32_t f1;
        const char* separator;
        const char* want;
    };
    const Case cases[] = {
        {ElementType::Time, 0, "", "07:05:09 PM"},
        {ElementType::Time, TIME_24_HOUR, "", "19:05:09"},
        {ElementType::Time, OPT_GMT, "", "12:00:05 AM"},
        {ElementType::Time, OPT_GMT | TIME_24_HOUR, "", "00:00:05"},
        {ElementType::Date, DATE_SHORT_NAMES, ",  ", "Wed,  Dec 25,  2002"},
        {ElementType::Date, DATE_SHORT_NAMES, "-", "Wed-Dec 25-2002"},
        {ElementType::Date, DATE_LONG_NAMES, ",  ", "Wednesday,  December 25,  2002"},
        {ElementType::Date, DATE_US_LONG_YEAR, "-", "12-25-2002"},
        {ElementType::Date, DATE_US_SHORT_YEAR, "-", "12-25-02"},
        {ElementType::Date, DATE_EU_LONG_YEAR, "-", "25-12-2002"},
        {ElementType::Date, DATE_EU_SHORT_YEAR, "-", "25-12-02"},
        {ElementType::Date, DATE_INTERNET, ".", "2002.12.25"},
        {ElementType::Date, 0, ".", "2002.12.25"},
        // The first style bit in table order wins.
        {ElementType::Date, DATE_EU_LONG_YEAR | DATE_US_SHORT_YEAR, "/", "12/25/02"},
        {ElementType::Date, OPT_GMT | DATE_US_SHORT_YEAR, "", "010509"},
        {ElementType::Date, OPT_GMT | DATE_SHORT_NAMES, " ", "Mon Jan 5 2009"},
    };
    FrameSurface frame = MakeFrame(200, 40);
    for (const Case& c : cases) {
        OverlaySet set;
        OverlayElement& element = AddText(set, c.type, Rect{0, 0, 200, 40});
        element.F1 = c.f1;
        element.Extra.Set(c.separator);
        EXPECT_TRUE(DrawElement(element, frame, Rect{0, 0, 200, 40}, false,
                                FixedClock(christmas, otherZone)));
        EXPECT_EQ(element.Data.View(), c.want) << "F1 " << std::hex << c.f1;
    }
}

TEST(OverlayTextTest, TwelveHourClockAroundMidnightAndNoon)
{
    const struct {
        int hour, minute, second;
        const char* twelve;
        const char* twentyFour;
    } cases[] = {
        {0, 0, 5, "12:00:05 AM", "00:00:05"},   {11, 59, 59, "11:59:59 AM", "11:59:59"},
        {12, 0, 5, "12:00:05 PM", "12:00:05"},  {12, 30, 0, "12:30:00 PM", "12:30:00"},
        {13, 0, 0, "01:00:00 PM", "13:00:00"},  {23, 59, 59, "11:59:59 PM", "23:59:59"},
    };
    for (const auto& c : cases) {
        const ClockTime time = At(2002, 12, 25, 3, c.hour, c.minute, c.second);
        EXPECT_EQ(TimeText(time, false), c.twelve);
        EXPECT_EQ(TimeText(time, true), c.twentyFour);
    }
}

// --- Clock and calendar geometry --------------------------------------------------------------

TEST(ClockFaceTest, HundredBySixtyClockAtTwelve)
{
    const ClockFace face =
        ClockFace::Compute(Rect{0, 0, 100, 60}, 3, At(2002, 12, 25, 3, 12, 0, 0));
    EXPECT_EQ(face.centerX, 50);
    EXPECT_EQ(face.centerY, 30);
    EXPECT_EQ(face.radiusX, 46);
    EXPECT_EQ(face.radiusY, 26);
    EXPECT_EQ(face.dotRadius, 1);
    // Three o'clock first, then clockwise: six o'clock is the fourth dot.
    EXPECT_EQ(face.dotX[0], 96);
    EXPECT_EQ(face.dotY[0], 30);
    EXPECT_EQ(face.dotX[3], 50);
    EXPECT_EQ(face.dotY[3], 56);
    EXPECT_EQ(face.hands[ClockFace::Hour].width, 3);
    EXPECT_EQ(face.hands[ClockFace::Minute].width, 2);
    EXPECT_EQ(face.hands[ClockFace::Second].width, 1);
    // At twelve all hands point straight up.
    EXPECT_EQ(face.hands[ClockFace::Hour].endX, 50);
    EXPECT_EQ(face.hands[ClockFace::Hour].endY, 30 - 10);  // trunc(26 x 0.4)
    EXPECT_EQ(face.hands[ClockFace::Minute].endY, 30 - 20);
    EXPECT_EQ(face.hands[ClockFace::Hour].startY, 28);  // trunc(30 - 0.04 x 26)
    EXPECT_EQ(face.shadowHands[ClockFace::Hour].endX, 53);
    EXPECT_EQ(face.shadowHands[ClockFace::Hour].endY, 23);
}

TEST(ClockFaceTest, HandsTurnClockwiseFromTwelve)
{
    // At 3:00:30 the hour hand points right, the second hand down, and the minute hand has
    // gone 3 degrees past twelve.
    const ClockFace face =
        ClockFace::Compute(Rect{0, 0, 100, 100}, 0, At(2002, 12, 25, 3, 15, 0, 30));
    EXPECT_EQ(face.hands[ClockFace::Hour].endX, 50 + 18);  // trunc(46 x 0.4)
    EXPECT_EQ(face.hands[ClockFace::Hour].endY, 50);
    EXPECT_EQ(face.hands[ClockFace::Minute].endX, 50 + 1);  // trunc(cos 273 deg x 36.8)
    EXPECT_EQ(face.hands[ClockFace::Minute].endY, 50 - 36);
    EXPECT_EQ(face.hands[ClockFace::Second].endX, 50);
    EXPECT_EQ(face.hands[ClockFace::Second].endY, 50 + 36);
}

TEST(CalendarFaceTest, MonthsLayOutFromTheirFirstWeekday)
{
    const struct {
        ClockTime date;
        int firstWeekday, days, rows, todayColumn, todayRow;
    } cases[] = {
        {At(2004, 2, 15, 0, 9, 0, 0), 0, 29, 5, 0, 2},  // leap February starting on a Sunday
        {At(2003, 8, 25, 1, 9, 0, 0), 5, 31, 6, 1, 4},  // a month needing six rows
        {At(2100, 2, 10, 3, 9, 0, 0), 1, 28, 5, 3, 1},  // 2100 is no leap year
        {At(2002, 12, 25, 3, 9, 0, 0), 0, 31, 5, 3, 3},
    };
    const Rect box{10, 20, 150, 130};  // 140 wide: cells of 20, no margin
    for (const auto& c : cases) {
        const CalendarFace face = CalendarFace::Compute(box, c.date);
        EXPECT_EQ(face.firstWeekday, c.firstWeekday);
        EXPECT_EQ(face.days, c.days);
        EXPECT_EQ(face.rows, c.rows);
        ASSERT_EQ(face.dayMarks.size(), static_cast<std::size_t>(c.days));
        EXPECT_EQ(face.lines.size(), static_cast<std::size_t>(c.rows + 1 + 8));

        // Title 11 high ((110 / 5) / 2), grid below it.
        const std::int64_t ch = (130 - 31) / c.rows;
        const std::int64_t my = ((130 - 31) % c.rows) / 2;
        EXPECT_EQ(face.title.top, 20);
        EXPECT_EQ(face.title.bottom, 31 + my);
        EXPECT_EQ(face.title.right, 10 + 140 + 1);
        EXPECT_EQ(face.dayMarks[0].left, 10 + 20 * c.firstWeekday);
        EXPECT_EQ(face.dayMarks[0].top, 31 + my);
        EXPECT_EQ(face.dayMarks[0].right - face.dayMarks[0].left, 20 / 3);
        EXPECT_EQ(face.dayMarks.back().top, 31 + my + (c.rows - 1) * ch);
        EXPECT_EQ(face.today.left, 10 + 20 * c.todayColumn);
        EXPECT_EQ(face.today.top, 31 + my + c.todayRow * ch);
        EXPECT_EQ(face.today.bottom - face.today.top, ch);
    }
}

TEST(CalendarFaceTest, DaysAreNumberedWhenTheFontFitsTheirCells)
{
    // December 2002 starts on a Sunday; the 25th is today. Cells are 40 x 40 in the large box
    // and 10 x 8 in the small one; a 12-pixel font fits the first, a 40-pixel one neither.
    const ClockTime christmas = At(2002, 12, 25, 3, 19, 5, 9);
    const struct {
        const char* name;
        Rect box;
        int fontHeight;
        bool numbered;
    } cases[] = {
        {"large cells", Rect{0, 0, 280, 222}, -12, true},
        {"small cells", Rect{0, 0, 70, 50}, -12, false},
        {"large font", Rect{0, 0, 280, 222}, -40, false},
    };
    for (const auto& c : cases) {
        FrameSurface frame = MakeFrame(300, 240, qRgb(0, 0, 0));
        OverlaySet set;
        OverlayElement& element = AddText(set, ElementType::Date, c.box);
        element.F1 = DATE_CALENDAR;
        UseFont(element, c.fontHeight);
        ASSERT_TRUE(DrawElement(element, frame, Rect{0, 0, 300, 240}, false,
                                FixedClock(christmas, christmas)));
        const CalendarFace face = CalendarFace::Compute(c.box, christmas);
        const auto whiteIn = [&](const CalendarFace::Box& box) {
            int count = 0;
            for (auto y = box.top; y < box.bottom; ++y)
                for (auto x = box.left; x < box.right; ++x)
                    count += qGray(frame.Image().pixel(int(x), int(y))) > 200;
            return count;
        };
        // The 11th: a mark fills its corner, a number sits in its middle and leaves the corner.
        const CalendarFace::Box mark = face.dayMarks[10];
        const CalendarFace::Box cell = face.dayCells[10];
        const auto markArea = (mark.right - mark.left) * (mark.bottom - mark.top);
        const CalendarFace::Box middle{(cell.left + cell.right) / 2 - 4, cell.top + 2,
                                       (cell.left + cell.right) / 2 + 4, cell.bottom - 2};
        const CalendarFace::Box corner{cell.left, cell.top, cell.left + 3, cell.top + 3};
        if (c.numbered) {
            EXPECT_GT(whiteIn(middle), 4) << c.name;
            EXPECT_EQ(whiteIn(corner), 0) << c.name;
            // Today's number shows dark on its filled cell.
            const CalendarFace::Box today = face.dayCells[24];
            const auto todayArea = (today.right - today.left) * (today.bottom - today.top);
            EXPECT_LT(whiteIn(today), todayArea - 4) << c.name;
        } else {
            EXPECT_EQ(whiteIn(mark), markArea) << c.name;
        }
    }
}

// --- Text drawing -----------------------------------------------------------------------------

TEST(TextPainterTest, EscapementShiftTurnsTheBlockAboutItsCentre)
{
    const struct {
        std::int32_t escapement;
        std::int64_t dx, dy;
    } cases[] = {
        // The angle is taken in single precision and the products truncated, so a quarter
        // turn falls a pixel short of (40, 60) and half a turn of (100, 20).
        {900, 41, 59},
        {900 + 3600, 41, 59},  // whole turns are dropped
        {1800, 99, 19},
        {450, 8, 38},
    };
    for (const auto& c : cases) {
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        TextPainter::EscapementShift(100, 20, c.escapement, dx, dy);
        EXPECT_EQ(dx, c.dx) << c.escapement;
        EXPECT_EQ(dy, c.dy) << c.escapement;
    }
}

TEST(TextPainterTest, MeasureFollowsTheLineRules)
{
    FrameSurface surface = MakeFrame(1, 1);
    FontRecord font;
    font.SetFaceName("Arial");
    font.height = -20;
    const std::string text = "alpha beta gamma delta";

    TextPainter painter;
    ASSERT_TRUE(painter.SetFont(font));
    const auto measure = [&](std::uint32_t format, Rect box) {
        painter.SetFormat(format);
        EXPECT_TRUE(painter.Measure(surface, text, box));
        return box;
    };
    const Rect single = measure(DT_SINGLELINE, Rect{10, 10, 60, 200});
    EXPECT_EQ(single.left, 11);  // shrunk by the margins
    EXPECT_EQ(single.top, 11);
    EXPECT_GT(single.Width(), 150);  // one line, wider than the box
    EXPECT_LT(single.Height(), 30);

    const Rect broken = measure(DT_WORDBREAK, Rect{10, 10, 90, 200});
    EXPECT_LE(broken.Width(), 78);
    EXPECT_GE(broken.Height(), 3 * single.Height());  // at least three lines

    // Without word breaks only line ends break lines.
    const Rect unbroken = measure(0, Rect{10, 10, 90, 200});
    EXPECT_EQ(unbroken.Width(), single.Width());
    EXPECT_EQ(unbroken.Height(), single.Height());

    // An empty face name uses the surface's font and succeeds; a damaged height is refused.
    FontRecord broken_font = font;
    broken_font.height = INT32_MIN;
    EXPECT_FALSE(painter.SetFont(broken_font));
    EXPECT_TRUE(painter.HasFont());
    EXPECT_TRUE(painter.SetFont(FontRecord{}));
    EXPECT_FALSE(painter.HasFont());
}

TEST(TextPainterTest, PlacementOfMultiLineAndRotatedText)
{
    constexpr std::uint32_t kCentred = FLAG_ESCAPEMENT_CENTER | FLAG_MULTILINE_CENTER | DT_CENTER;
    const struct {
        const char* name;
        std::uint32_t flags;
        std::int32_t escapement;
        bool centred;  // the ink's centre lies at the box's centre
    } cases[] = {
        {"multiline centre", FLAG_MULTILINE_CENTER | DT_CENTER | DT_VCENTER, 0, true},
        // Vertical centring applies to single lines only: two lines start at the top.
        {"vcenter without single line", DT_CENTER | DT_VCENTER, 0, false},
        // Rotated text leaves its unrotated box, so it shows only without clipping.
        {"escapement centre 90", kCentred | DT_NOCLIP, 900, true},
        {"escapement centre 45", kCentred | DT_NOCLIP, 450, true},
        {"escapement centre 180", kCentred | DT_NOCLIP, 1800, true},
        {"rotated without escapement centre", FLAG_MULTILINE_CENTER | DT_CENTER | DT_NOCLIP, 900,
         false},
    };
    for (const auto& c : cases) {
        FrameSurface frame = MakeFrame(240, 240, 0xFF000000);
        FontRecord font;
        font.SetFaceName("Arial");
        font.height = -24;
        font.escapement = c.escapement;
        TextPainter painter;
        ASSERT_TRUE(painter.SetFont(font));
        painter.SetFormat(c.flags);
        painter.SetColor(0xFFFFFF);
        ASSERT_TRUE(painter.Draw(frame, "Stillwave\nOverlay", Rect{20, 20, 220, 220}));
        const Rect ink = BoundsOf(frame.Image(), [](QRgb p) { return qGreen(p) > 128; });
        ASSERT_FALSE(ink.IsEmpty()) << c.name;
        const std::int64_t cx = (std::int64_t{ink.left} + ink.right) / 2;
        const std::int64_t cy = (std::int64_t{ink.top} + ink.bottom) / 2;
        const bool centred = std::abs(cx - 120) <= 4 && std::abs(cy - 120) <= 4;
        EXPECT_EQ(centred, c.centred) << c.name << ": ink centre " << cx << ", " << cy;
    }
}

TEST(OverlayDrawTest, ShadowFallsByItsOffset)
{
    for (const int shadow : {-3, 2}) {
        FrameSurface frame = MakeFrame(120, 80);
        OverlaySet set;
        OverlayElement& text = AddText(set, ElementType::Text, Rect{10, 10, 110, 70}, "HI");
        UseFont(text, -40);
        text.Shadow = shadow;
        ASSERT_TRUE(DrawElement(text, frame, Rect{0, 0, 120, 80}, false));
        const Rect light = BoundsOf(frame.Image(), IsLight);
        const Rect dark = BoundsOf(frame.Image(), [](QRgb p) { return qRed(p) <= 0x20; });
        ASSERT_FALSE(light.IsEmpty());
        ASSERT_FALSE(dark.IsEmpty());
        // The part of the shadow sticking out from under the text.
        if (shadow < 0) {
            EXPECT_EQ(dark.left, light.left + shadow);
            EXPECT_EQ(dark.top, light.top + shadow);
        } else {
            EXPECT_EQ(dark.right, light.right + shadow);
            EXPECT_EQ(dark.bottom, light.bottom + shadow);
        }
    }
}

TEST(OverlayDrawTest, TranslucentBlackTextIsKeyedOutWithItsLayer)
{
    const Rect box{10, 10, 150, 60};
    FrameSurface frame = MakeFrame(160, 70);
    const QImage before = frame.Image().copy();
    OverlaySet set;
    OverlayElement& text = AddText(set, ElementType::Text, box, "Black");
    text.Color = 0x000000;
    text.Translucency = 5000;
    ASSERT_TRUE(DrawElement(text, frame, Rect{0, 0, 160, 70}, false));
    EXPECT_EQ(CountDifferent(frame.Image(), before), 0);

    // With a background the whole box is blended: white over grey at half weight, the text
    // darker still.
    text.F1 = OPT_BACKGROUND;
    text.BackgroundColor = 0xFFFFFF;
    ASSERT_TRUE(DrawElement(text, frame, Rect{0, 0, 160, 70}, false));
    EXPECT_EQ(frame.Image().pixel(box.left, box.top) & 0xFFFFFF, 0xBFBFBFu);
    EXPECT_EQ(frame.Image().pixel(box.left - 1, box.top), kGrey);
    const Rect dark = BoundsOf(frame.Image(), [](QRgb p) { return qRed(p) < 0x60; });
    EXPECT_FALSE(dark.IsEmpty());
    EXPECT_GE(dark.left, box.left);
    EXPECT_LE(dark.right, box.right);
}

TEST(OverlayDrawTest, EditMarksOutlineWhatCannotBeSeen)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Overlay Images"));
    const Rect box{10, 10, 70, 40};
    const struct {
        const char* name;
        ElementType type;
        const char* data;
        bool editMarks;
        QRgb dot, gap;  // 0: no outline expected
    } cases[] = {
        {"blank text", ElementType::Text, "   ", true, qRgb(0, 0, 255), qRgb(1, 1, 1)},
        {"blank text, marks off", ElementType::Text, "   ", false, 0, 0},
        {"visible text", ElementType::Text, "x", true, 0, 0},
        {"picture folder", ElementType::Picture, "Overlay Images", true, qRgb(255, 0, 0),
         qRgb(0, 0, 0)},
        {"picture folder, marks off", ElementType::Picture, "Overlay Images", false, 0, 0},
    };
    for (const auto& c : cases) {
        FrameSurface frame = MakeFrame(80, 50);
        OverlaySet set;
        OverlayElement& element = AddText(set, c.type, box, c.data);
        if (c.type == ElementType::Picture)
            element.Data.Set(dir.File(c.data));
        ASSERT_TRUE(DrawElement(element, frame, Rect{0, 0, 80, 50}, c.editMarks)) << c.name;
        const QImage& image = frame.Image();
        if (c.dot == 0) {
            EXPECT_EQ(image.pixel(box.left, box.top), kGrey) << c.name;
            EXPECT_EQ(image.pixel(box.right - 1, box.bottom - 1), kGrey) << c.name;
            continue;
        }
        // Dots and gaps alternate along every edge; the frame around is untouched.
        for (int x = box.left; x < box.right; ++x) {
            const QRgb want = ((x + box.top) & 1) ? c.gap : c.dot;
            EXPECT_EQ(image.pixel(x, box.top), want) << c.name << " x " << x;
            EXPECT_EQ(image.pixel(x, box.bottom - 1) & 0xFFFFFF,
                      (((x + box.bottom - 1) & 1) ? c.gap : c.dot) & 0xFFFFFF);
        }
        EXPECT_EQ(image.pixel(box.left, box.top + 1) & 0xFFFFFF, c.gap & 0xFFFFFF) << c.name;
        EXPECT_EQ(image.pixel(box.left - 1, box.top), kGrey) << c.name;
        EXPECT_EQ(image.pixel(box.left + 1, box.top + 1), kGrey) << c.name;
    }
}

TEST(OverlayDrawTest, FitTextGrowsTheBoxEvenlyAndNeverShrinksIt)
{
    OverlaySet set;
    OverlayElement& text = AddText(set, ElementType::Text, Rect{100, 100, 110, 104}, "Hello");
    ASSERT_TRUE(FitText(text));
    const Rect grown = text.rect;
    EXPECT_GT(grown.Width(), 40);
    EXPECT_GT(grown.Height(), 20);
    // Spread on both sides about the old centre.
    EXPECT_EQ(100 - grown.left, grown.right - 110);
    EXPECT_EQ(100 - grown.top, grown.bottom - 104);
    EXPECT_FALSE(FitText(text));  // it fits now
    EXPECT_EQ(text.rect, grown);

    text.rect = Rect{0, 0, 400, 200};
    EXPECT_FALSE(FitText(text));
    EXPECT_EQ(text.rect, (Rect{0, 0, 400, 200}));

    text.rect = Rect{0, 0, 2, 2};
    text.Data.Set("");
    EXPECT_FALSE(FitText(text));
    text.Data.Set("Hello");
    text.Type = static_cast<std::uint32_t>(ElementType::Rectangle);
    EXPECT_FALSE(FitText(text));
}

TEST(OverlayDrawTest, PassRescalesDrawsBottomToTopAndSkipsUnknownTypes)
{
    FrameSurface frame = MakeFrame(64, 48);
    OverlaySet set;
    OverlayElement& below = *set.Add();
    below.Type = static_cast<std::uint32_t>(ElementType::Rectangle);
    below.rect = Rect{0, 0, 16, 12};
    below.Scale = Rect{0, 0, 32, 24};  // placed on a frame half this size
    below.BackgroundColor = 0x0000FF;
    OverlayElement& above = *set.Add();
    above.Type = static_cast<std::uint32_t>(ElementType::Rectangle);
    above.rect = Rect{16, 12, 48, 36};
    above.BackgroundColor = 0x00FF00;
    OverlayElement& unknown = *set.Add();
    unknown.Type = 99;
    unknown.rect = Rect{0, 0, 64, 48};

    const Rect frameRect{0, 0, 64, 48};
    ASSERT_TRUE(DrawOverlay(set, frame, frameRect, true));
    EXPECT_EQ(set.FrameRect(), frameRect);
    EXPECT_EQ(below.rect, (Rect{0, 0, 32, 24}));
    EXPECT_EQ(frame.Image().pixel(31, 23), qRgb(0, 255, 0));  // the later one on top
    EXPECT_EQ(frame.Image().pixel(15, 11), qRgb(255, 0, 0));
    EXPECT_EQ(frame.Image().pixel(32, 36), kGrey);  // right and bottom exclusive
    EXPECT_FALSE(DrawElement(unknown, frame, frameRect, true));

    FrameSurface none;
    EXPECT_FALSE(DrawOverlay(set, none, frameRect, true));
}

TEST(OverlayDrawTest, DamagedRecordsDrawWithoutHarm)
{
    // Values an overlay file may carry: boxes at the ends of the range or inside out, extreme
    // shadows, fonts and translucency.
    const Rect boxes[] = {
        Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        Rect{50, 40, 10, 5},
        Rect{-5, -5, 30, 20},
    };
    const struct {
        ElementType type;
        std::uint32_t f1;
    } kinds[] = {
        {ElementType::Text, 0},          {ElementType::Text, OPT_BACKGROUND},
        {ElementType::Time, TIME_ANALOG}, {ElementType::Date, DATE_CALENDAR},
        {ElementType::Rectangle, 0},     {ElementType::Picture, 0},
    };
    TempDir dir;
    const std::string file = WriteTestPicture(dir);
    FrameSurface frame = MakeFrame(64, 48);
    for (const Rect& box : boxes) {
        for (const auto& kind : kinds) {
            for (const std::uint32_t translucency : {0u, 6000u, 0xFFFFFFFFu}) {
                OverlaySet set;
                OverlayElement& element = AddText(set, kind.type, box, "Damaged\r\n&record");
                element.F1 = kind.f1 | OPT_BACKGROUND;
                element.Translucency = translucency;
                element.Shadow = INT32_MIN;
                element.Font.height = INT32_MAX;
                element.Font.width = INT32_MIN;
                element.Font.weight = INT32_MIN;
                element.Font.escapement = INT32_MIN;
                element.Flags = 0xFFFFFFFF;
                if (kind.type == ElementType::Picture)
                    element.Data.Set(file);
                EXPECT_TRUE(DrawElement(element, frame, Rect{0, 0, 64, 48}, true,
                                        FixedClock(At(2004, 13, 40, 9, 25, 61, 61), {})));
                FitText(element);
            }
        }
    }
}

// --- Pictures ---------------------------------------------------------------------------------

class OverlayPictureTest : public ::testing::Test {
protected:
    OverlayElement& AddPicture(const std::string& file, Rect box)
    {
        OverlayElement& element = *set_.Add();
        element.Type = static_cast<std::uint32_t>(ElementType::Picture);
        element.rect = box;
        element.Data.Set(file);
        return element;
    }
    void Draw(OverlayElement& element, bool editMarks = false)
    {
        ASSERT_TRUE(DrawElement(element, frame_, Rect{0, 0, 100, 60}, editMarks,
                                FixedClock({}, {}, &log_)));
    }
    std::size_t ImageErrors() const
    {
        std::size_t count = 0;
        for (const LogRecord& record : log_.Records())
            count += record.title == "Image" && record.severity == kSeverityError &&
                     !record.message.empty();
        return count;
    }

    TempDir dir_;
    UserStore store_;
    EventLog log_{store_};
    OverlaySet set_;
    FrameSurface frame_ = MakeFrame(100, 60);
};

TEST_F(OverlayPictureTest, PreparedOnlyWhenTheElementNoLongerMatches)
{
    const std::string file = WriteTestPicture(dir_);
    OverlayElement& element = AddPicture(file, Rect{0, 0, 40, 20});
    Draw(element);
    ASSERT_TRUE(element.picture);
    EXPECT_EQ(element.loadedFile.View(), file);

    const struct {
        const char* name;
        void (*change)(OverlayElement&);
        bool prepared;
    } steps[] = {
        {"nothing changed", [](OverlayElement&) {}, false},
        {"translucency", [](OverlayElement& e) { e.Translucency = 2500; }, false},
        {"key colour", [](OverlayElement& e) { e.TransparentColor = kMagenta; }, true},
        {"positive tolerance", [](OverlayElement& e) { e.ChromaPositive = 4; }, true},
        {"negative tolerance", [](OverlayElement& e) { e.ChromaNegative = 4; }, true},
        {"transparent flag", [](OverlayElement& e) { e.F1 |= IMAGE_TRANSPARENT; }, true},
        {"box moved", [](OverlayElement& e) { e.rect = Rect{10, 10, 50, 30}; }, false},
        {"box resized", [](OverlayElement& e) { e.rect = Rect{10, 10, 60, 30}; }, true},
        {"emptied by the effects editor", [](OverlayElement& e) { e.picture->Clear(); }, true},
        {"real size", [](OverlayElement& e) { e.F1 |= IMAGE_REAL_SIZE; }, true},
    };
    for (const auto& step : steps) {
        if (element.picture && !element.picture->IsEmpty())
            Stamp(element);
        step.change(element);
        Draw(element);
        EXPECT_EQ(!Stamped(element), step.prepared) << step.name;
    }
    EXPECT_EQ(ImageErrors(), 0u);
}

TEST_F(OverlayPictureTest, RealSizeIsPreparedOnceWhateverItsBox)
{
    OverlayElement& element = AddPicture(WriteTestPicture(dir_), Rect{0, 0, 30, 30});
    element.F1 = IMAGE_REAL_SIZE;
    Draw(element);
    ASSERT_TRUE(element.picture);
    EXPECT_EQ(element.picture->Width(), 40);
    Stamp(element);
    Draw(element);
    EXPECT_TRUE(Stamped(element));
    // 40 x 20 in a box 30 x 30: cut at the box's right edge, the rest below left alone.
    EXPECT_EQ(frame_.Image().pixel(29, 5), qRgb(0, 0, 255));
    EXPECT_EQ(frame_.Image().pixel(30, 5), kGrey);
    EXPECT_EQ(frame_.Image().pixel(5, 19), qRgb(255, 0, 255));
    EXPECT_EQ(frame_.Image().pixel(5, 20), kGrey);

    // A large picture keeps only what lies on the frame, and is decoded once for 100 frames.
    OverlayElement& large =
        AddPicture(WriteGradientPicture(dir_, "large.png", 2000, 1500), Rect{10, 5, 50, 45});
    large.F1 = IMAGE_REAL_SIZE;
    Draw(large);
    ASSERT_TRUE(large.picture);
    EXPECT_EQ(large.picture->Width(), 90);
    EXPECT_EQ(large.picture->Height(), 55);
    Stamp(large);
    for (int frame = 1; frame < 100; ++frame)
        Draw(large);
    EXPECT_TRUE(Stamped(large));
    EXPECT_EQ(ImageErrors(), 0u);
}

TEST_F(OverlayPictureTest, FolderDrawsNothingAndSaysNothing)
{
    std::filesystem::create_directories(dir_.File("Overlay Images"));
    OverlayElement& element = AddPicture(dir_.File("Overlay Images"), Rect{0, 0, 40, 20});
    const QImage before = frame_.Image().copy();
    for (int frame = 0; frame < 3; ++frame)
        Draw(element);
    EXPECT_FALSE(element.picture);
    EXPECT_EQ(CountDifferent(frame_.Image(), before), 0);
    EXPECT_TRUE(log_.Records().empty());
}

TEST_F(OverlayPictureTest, FileThatCannotBeLoadedIsReportedOnceWhileItStaysTheSame)
{
    std::filesystem::create_directories(dir_.File("folder.png"));
    ASSERT_EQ(::mkfifo(dir_.File("fifo.png").c_str(), 0600), 0);
    test::WriteFile(dir_.File("broken.png"), "not a picture");
    // Larger than any picture file is allowed to be, without taking the disk space.
    std::filesystem::resize_file(WriteTestPicture(dir_, "huge.png"), std::uintmax_t{600} << 20);
    for (const char* name : {"missing.png", "folder.png", "fifo.png", "broken.png", "huge.png"}) {
        log_.Clear();
        OverlayElement& element = AddPicture(dir_.File(name), Rect{0, 0, 40, 20});
        for (int frame = 0; frame < 100; ++frame) {
            frame_.Image().fill(kGrey);
            Draw(element, true);
        }
        EXPECT_EQ(ImageErrors(), 1u) << name;
        EXPECT_FALSE(element.picture) << name;
        EXPECT_EQ(frame_.Image().pixel(0, 0), qRgb(255, 0, 0)) << name;  // the missing mark
        set_.Clear();
    }

    // Each change of the file, or another name, is tried once.
    log_.Clear();
    const std::string file = dir_.File("missing.png");
    OverlayElement& element = AddPicture(file, Rect{0, 0, 40, 20});
    const struct {
        const char* name;
        std::function<void()> change;
        std::size_t errors;
        bool loaded;
    } steps[] = {
        {"missing", [] {}, 1, false},
        {"appears broken", [&] { test::WriteFile(file, "still not a picture"); }, 2, false},
        {"rewritten whole", [&] { WriteTestPicture(dir_, "missing.png"); }, 2, true},
        {"another missing name", [&] { element.Data.Set(dir_.File("other.png")); }, 3, false},
        {"a picture again", [&] { element.Data.Set(file); }, 3, true},
    };
    for (const auto& step : steps) {
        step.change();
        for (int frame = 0; frame < 20; ++frame)
            Draw(element);
        EXPECT_EQ(ImageErrors(), step.errors) << step.name;
        EXPECT_EQ(element.picture != nullptr, step.loaded) << step.name;
    }
    EXPECT_EQ(frame_.Image().pixel(30, 10), qRgb(0, 0, 255));
}

TEST_F(OverlayPictureTest, DeletedFileKeepsShowingUntilPreparedAgainThenIsReportedOnce)
{
    const std::string file = WriteTestPicture(dir_);
    OverlayElement& element = AddPicture(file, Rect{0, 0, 40, 20});
    Draw(element);
    std::filesystem::remove(file);
    Draw(element);
    EXPECT_TRUE(element.picture);
    EXPECT_EQ(ImageErrors(), 0u);

    element.rect = Rect{0, 0, 50, 20};  // asks for a new picture, which can no longer be read
    for (int frame = 0; frame < 3; ++frame)
        Draw(element);
    EXPECT_FALSE(element.picture);
    EXPECT_EQ(ImageErrors(), 1u);
}

TEST_F(OverlayPictureTest, KeyColourTranslucencyAndEffectChain)
{
    const std::string file = WriteTestPicture(dir_);
    const struct {
        const char* name;
        std::uint32_t f1;
        std::uint32_t translucency;
        bool negative;  // an effect chain inverting the colours
        QRgb keyed, opaque;  // at a magenta and a blue pixel of the picture
    } cases[] = {
        {"opaque", 0, 0, false, qRgb(255, 0, 255), qRgb(0, 0, 255)},
        {"transparent", IMAGE_TRANSPARENT, 0, false, kGrey, qRgb(0, 0, 255)},
        // Weight 128 of 256 for the frame: (255 x 128 + 128 x 128) >> 8 = 191.
        {"transparent, half", IMAGE_TRANSPARENT, 5000, false, kGrey, qRgb(64, 64, 191)},
        {"opaque, half", 0, 5000, false, qRgb(191, 64, 191), qRgb(64, 64, 191)},
        {"negative", 0, 0, true, qRgb(0, 255, 0), qRgb(255, 255, 0)},
    };
    for (const auto& c : cases) {
        frame_.Image().fill(kGrey);
        set_.Clear();
        OverlayElement& element = AddPicture(file, Rect{10, 10, 50, 30});
        element.F1 = c.f1;
        element.Translucency = c.translucency;
        element.TransparentColor = kMagenta;
        if (c.negative) {
            element.chain = std::make_unique<EffectChain>();
            ASSERT_TRUE(element.chain->AddEffect(kEffectNegative));
        }
        Draw(element);
        EXPECT_EQ(frame_.Image().pixel(15, 15), c.keyed) << c.name;
        EXPECT_EQ(frame_.Image().pixel(45, 25), c.opaque) << c.name;
        EXPECT_EQ(frame_.Image().pixel(50, 25), kGrey) << c.name;
    }
}

// Preparing again, as the effects editor's refresh asks for after every change, runs the chain
// over the picture as the file holds it: never over its own earlier result, and without reading
// the file again until the file changes.
TEST_F(OverlayPictureTest, PreparingAgainRunsTheChainOverTheFileDecodedOnceUntilItChanges)
{
    const std::string file = WriteTestPicture(dir_);
    OverlayElement& element = AddPicture(file, Rect{0, 0, 40, 20});
    element.chain = std::make_unique<EffectChain>();
    ASSERT_TRUE(element.chain->AddEffect(kEffectNegative));
    Draw(element);
    ASSERT_TRUE(element.decoded);
    const qint64 decoded = element.decoded->picture.Image().cacheKey();

    const QRgb blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);
    const struct {
        const char* name;
        std::function<void()> change;
        QRgb shown;  // at a blue pixel of the file
        bool decodedAgain;
    } steps[] = {
        {"refreshed", [] {}, yellow, false},
        {"refreshed again", [] {}, yellow, false},
        {"chain emptied", [&] { element.chain->ClearChain(); }, blue, false},
        {"file rewritten", [&] { WriteGradientPicture(dir_, "pic.png", 40, 20); },
         qRgb(30 * 255 / 39, 10 * 255 / 19, 96), true},
        {"refreshed after", [] {}, qRgb(30 * 255 / 39, 10 * 255 / 19, 96), false},
    };
    qint64 last = decoded;
    for (const auto& step : steps) {
        step.change();
        element.picture.reset();  // what the editor's refresh does
        frame_.Image().fill(kGrey);
        Draw(element);
        ASSERT_TRUE(element.decoded) << step.name;
        EXPECT_EQ(frame_.Image().pixel(30, 10), step.shown) << step.name;
        const qint64 now = element.decoded->picture.Image().cacheKey();
        EXPECT_EQ(now != last, step.decodedAgain) << step.name;
        last = now;
    }
    EXPECT_EQ(ImageErrors(), 0u);
}

// A 40 x 20 picture in quarters: red at no coverage, white at half, then opaque blue and
// opaque magenta.
std::string WriteAlphaPicture(const TempDir& dir, const std::string& name, ImageType type)
{
    QImage image(40, 20, QImage::Format_ARGB32);
    const QRgb quarters[] = {qRgba(255, 0, 0, 0), qRgba(255, 255, 255, 128), qRgb(0, 0, 255),
                             qRgb(255, 0, 255)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, quarters[x / 10]);
    Picture picture(image);
    const std::string path = dir.File(name);
    EXPECT_TRUE(picture.Save(path, type));
    return path;
}

TEST_F(OverlayPictureTest, PicturesKeepTheirOwnTransparencyUnderTranslucencyAndKey)
{
    // Over grey 128: half white at weight 0 is (255 x 129 + 128 x 127) >> 8 = 191; under
    // translucency 5000 the picture's share halves: (255 x 64 + 128 x 192) >> 8 = 159.
    const struct {
        const char* name;
        ImageType type;
        std::uint32_t f1;
        std::uint32_t translucency;
        QRgb clear, half, blue, magenta;
    } cases[] = {
        {"png", ImageType::Png, 0, 0, kGrey, qRgb(191, 191, 191), qRgb(0, 0, 255),
         qRgb(255, 0, 255)},
        {"tga", ImageType::Tga, 0, 0, kGrey, qRgb(191, 191, 191), qRgb(0, 0, 255),
         qRgb(255, 0, 255)},
        {"png, half translucent", ImageType::Png, 0, 5000, kGrey, qRgb(159, 159, 159),
         qRgb(64, 64, 191), qRgb(191, 64, 191)},
        {"png, magenta keyed", ImageType::Png, IMAGE_TRANSPARENT, 0, kGrey,
         qRgb(191, 191, 191), qRgb(0, 0, 255), kGrey},
    };
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1;
    };
    for (const auto& c : cases) {
        const std::string file = WriteAlphaPicture(
            dir_, c.type == ImageType::Png ? "alpha.png" : "alpha.tga", c.type);
        frame_.Image().fill(kGrey);
        set_.Clear();
        OverlayElement& element = AddPicture(file, Rect{10, 10, 50, 30});
        element.F1 = c.f1;
        element.Translucency = c.translucency;
        element.TransparentColor = kMagenta;
        Draw(element);
        const QImage& image = frame_.Image();
        EXPECT_TRUE(near(image.pixel(15, 15), c.clear)) << c.name << std::hex << image.pixel(15, 15);
        EXPECT_TRUE(near(image.pixel(25, 15), c.half)) << c.name << std::hex << image.pixel(25, 15);
        EXPECT_TRUE(near(image.pixel(35, 15), c.blue)) << c.name << std::hex << image.pixel(35, 15);
        EXPECT_TRUE(near(image.pixel(45, 15), c.magenta))
            << c.name << std::hex << image.pixel(45, 15);
        EXPECT_EQ(image.pixel(55, 15), kGrey) << c.name;
    }
}

TEST_F(OverlayPictureTest, OnlyThePartOnTheFrameIsPreparedAndItLandsInPlace)
{
    // 40 x 20 scaled to an 80 x 40 box that moves about the 100 x 60 frame. What shows must be
    // what the same box draws where it lies wholly on a larger frame.
    const std::string file = WriteGradientPicture(dir_, "gradient.png", 40, 20);
    const Rect inside{100, 80, 180, 120};
    const struct {
        Rect box;
        bool prepared;
        int width, height;  // of the prepared picture; 0: none
    } steps[] = {
        {Rect{-20, -10, 60, 30}, true, 60, 30},   {Rect{-10, -10, 70, 30}, true, 70, 30},
        {Rect{10, 10, 90, 50}, true, 80, 40},     {Rect{20, 15, 100, 55}, false, 80, 40},
        {Rect{50, 30, 130, 70}, true, 50, 30},    {Rect{-200, -100, -120, -60}, true, 0, 0},
        {Rect{0, 0, 80, 40}, true, 80, 40},
    };
    for (const std::uint32_t translucency : {0u, 5000u}) {
        set_.Clear();
        OverlayElement& whole = AddPicture(file, inside);
        whole.Translucency = translucency;
        FrameSurface big = MakeFrame(300, 200);
        ASSERT_TRUE(DrawElement(whole, big, Rect{0, 0, 300, 200}, false));
        OverlayElement& element = AddPicture(file, steps[0].box);
        element.Translucency = translucency;
        for (const auto& step : steps) {
            if (element.picture)
                Stamp(element);
            element.rect = step.box;
            frame_.Image().fill(kGrey);
            Draw(element);
            EXPECT_EQ(!Stamped(element), step.prepared) << step.box.left << " " << translucency;
            EXPECT_EQ(element.picture ? element.picture->Width() : 0, step.width);
            EXPECT_EQ(element.picture ? element.picture->Height() : 0, step.height);
            int wrong = 0;
            for (int y = 0; y < frame_.Height(); ++y)
                for (int x = 0; x < frame_.Width(); ++x) {
                    const bool inBox = x >= step.box.left && x < step.box.right &&
                                       y >= step.box.top && y < step.box.bottom;
                    const QRgb want = inBox ? big.Image().pixel(x - step.box.left + inside.left,
                                                                y - step.box.top + inside.top)
                                            : kGrey;
                    wrong += frame_.Image().pixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << step.box.left << " " << translucency;
        }
    }

    // A box hundreds of times the frame's size: still no more than the frame is made, scaled as
    // for the whole box (the frame shows the picture's top-left pixel, blown up).
    OverlayElement& huge = AddPicture(file, Rect{0, 0, 32667, 32766});
    Draw(huge);
    ASSERT_TRUE(huge.picture);
    EXPECT_EQ(huge.picture->Width(), 100);
    EXPECT_EQ(huge.picture->Height(), 60);
    EXPECT_EQ(frame_.Image().pixel(50, 30), qRgb(0, 0, 96));
    EXPECT_EQ(ImageErrors(), 0u);
}

// --- Whole frames against reference pictures --------------------------------------------------

class OverlayFrameTest : public ::testing::Test {
protected:
    // A frame with some structure under the overlays: horizontal bands of two greys and a teal.
    static FrameSurface Backdrop()
    {
        FrameSurface frame = MakeFrame(320, 240);
        for (int y = 0; y < 240; ++y) {
            const QRgb band = (y / 40) % 3 == 0 ? qRgb(90, 90, 90)
                              : (y / 40) % 3 == 1 ? qRgb(40, 110, 120)
                                                  : qRgb(150, 150, 150);
            QRgb* row = reinterpret_cast<QRgb*>(frame.Image().scanLine(y));
            std::fill(row, row + 320, band);
        }
        return frame;
    }

    OverlayDrawContext Clock() const
    {
        return FixedClock(At(2004, 2, 15, 0, 10, 8, 30), At(2002, 12, 25, 3, 19, 5, 9));
    }

    OverlaySet set_;
};

TEST_F(OverlayFrameTest, Texts)
{
    OverlayElement& title =
        AddText(set_, ElementType::Text, Rect{10, 8, 310, 70}, "Orvello Stillwave\nLive camera");
    title.Shadow = 2;
    OverlayElement& rotated =
        AddText(set_, ElementType::Text, Rect{10, 80, 150, 230}, "Rotated");
    UseFont(rotated, -26, 700, 450);
    rotated.Color = 0x00FFFF;
    rotated.Shadow = 3;
    OverlayElement& time = AddText(set_, ElementType::Time, Rect{170, 84, 310, 122});
    time.F1 = OPT_GMT | TIME_24_HOUR | OPT_BACKGROUND;
    time.BackgroundColor = 0x303030;
    time.Color = 0x40FF40;
    OverlayElement& date = AddText(set_, ElementType::Date, Rect{160, 130, 318, 170});
    date.F1 = OPT_GMT | DATE_SHORT_NAMES;
    date.Extra.Set(",  ");
    UseFont(date, -16);
    date.Translucency = 4000;
    date.Shadow = 2;
    OverlayElement& wrapped = AddText(set_, ElementType::Text, Rect{160, 176, 318, 236},
                                      "Word break wraps this long line of text");
    wrapped.Flags = DT_LEFT | DT_WORDBREAK;
    UseFont(wrapped, -14, 400);
    wrapped.Color = 0x000000;
    wrapped.F1 = OPT_BACKGROUND;
    wrapped.BackgroundColor = 0xE0E0E0;

    FrameSurface frame = Backdrop();
    ASSERT_TRUE(DrawOverlay(set_, frame, Rect{0, 0, 320, 240}, true, Clock()));
    EXPECT_EQ(time.Data.View(), "19:05:09");
    ExpectMatchesReference(frame.Image(), "texts.png", 10);
}

TEST_F(OverlayFrameTest, ClocksAndCalendars)
{
    const auto add = [this](ElementType type, Rect box, std::uint32_t f1) -> OverlayElement& {
        OverlayElement& element = AddText(set_, type, box);
        element.F1 = f1;
        return element;
    };
    add(ElementType::Time, Rect{10, 10, 150, 120}, TIME_ANALOG).Shadow = 3;
    OverlayElement& calendar = add(ElementType::Date, Rect{170, 10, 310, 120}, DATE_CALENDAR);
    calendar.Color = 0x00FFFF;
    OverlayElement& clock2 =
        add(ElementType::Time, Rect{10, 130, 150, 230}, TIME_ANALOG | OPT_GMT | OPT_BACKGROUND);
    clock2.BackgroundColor = 0x804000;
    clock2.Translucency = 5000;
    clock2.Shadow = 2;
    OverlayElement& calendar2 =
        add(ElementType::Date, Rect{170, 130, 310, 230}, DATE_CALENDAR | OPT_GMT);
    calendar2.Translucency = 3000;

    FrameSurface frame = Backdrop();
    ASSERT_TRUE(DrawOverlay(set_, frame, Rect{0, 0, 320, 240}, true, Clock()));
    ExpectMatchesReference(frame.Image(), "faces.png", 2);
}

TEST_F(OverlayFrameTest, PicturesRectanglesAndMarks)
{
    TempDir dir;
    const std::string file = WriteTestPicture(dir);
    const auto add = [this](ElementType type, Rect box) -> OverlayElement& {
        OverlayElement& element = *set_.Add();
        element.Type = static_cast<std::uint32_t>(type);
        element.rect = box;
        return element;
    };
    add(ElementType::Rectangle, Rect{10, 10, 100, 60}).BackgroundColor = 0x2020C0;
    OverlayElement& keyed = add(ElementType::Picture, Rect{110, 10, 210, 110});
    keyed.Data.Set(file);
    keyed.F1 = IMAGE_TRANSPARENT;
    keyed.TransparentColor = kMagenta;
    OverlayElement& watermark = add(ElementType::Watermark, Rect{10, 120, 160, 230});
    watermark.Data.Set(file);
    watermark.Translucency = 7500;
    OverlayElement& real = add(ElementType::Picture, Rect{220, 10, 310, 60});
    real.Data.Set(file);
    real.F1 = IMAGE_REAL_SIZE | OPT_BACKGROUND;
    real.BackgroundColor = 0xFFFFFF;
    add(ElementType::Picture, Rect{220, 80, 310, 130}).Data.Set(dir.File("missing.png"));
    AddText(set_, ElementType::Text, Rect{220, 150, 310, 220}, " ");

    FrameSurface frame = Backdrop();
    ASSERT_TRUE(DrawOverlay(set_, frame, Rect{0, 0, 320, 240}, true, Clock()));
    ExpectMatchesReference(frame.Image(), "pictures.png", 1);
}

}  // namespace
}  // namespace stillwave
