/*
 * Drives the Properties window the way a user would, by clicking, choosing and typing, then checks
 * both the overlay element it edits and the picture that results. The fixture owns an element set,
 * a config tree, a small frame and the window, and hands the window a callback that redraws the
 * set onto the frame. An edit therefore travels from a control to the element's field, through the
 * callback to the renderer, and comes back as pixels the test can read. Colour and file choosers
 * are replaced by canned answers so that no dialog opens, except in one test that runs the real
 * colour dialog. Table-driven tests cover the pages and the number limits, and the rest cover
 * selection, geometry, drawing order, image effects, closing and the character map.
 */
#include "overlay/ui/PropertiesWindow.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "frame/FrameSurface.h"
#include "overlay/OverlayRenderer.h"
#include "overlay/OverlaySet.h"
#include "support/Pixels.h"
#include "support/SessionRecorder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace stillwave {
namespace {

using namespace overlay_option;
using namespace text_format;
using test::Bgr;

constexpr QRgb kGrey = 0xFF808080;
constexpr std::uint32_t kRed = Bgr(255, 0, 0);
constexpr std::uint32_t kGreen = Bgr(0, 255, 0);
constexpr std::uint32_t kBlue = Bgr(0, 0, 255);
constexpr std::uint32_t kWhite = Bgr(255, 255, 255);
constexpr std::uint32_t kShadowGrey = 0x141414;
// The four numbers are edges, not a size: left 20, top 20, right 180, bottom 80. The box is thus
// 160 by 60 with its centre at (100, 50), the pixel many checks sample, while (21, 21) lies just
// inside its corner.
const Rect kBox{20, 20, 180, 80};

// Overlay colours keep red in the low byte while QRgb keeps it in the third, so the bytes are
// swapped before comparing with a pixel. For example 0x0000FF has 255 in its low byte and becomes
// qRgb(255, 0, 0).
QRgb Rgb(std::uint32_t bgr)
{
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// Holds what the window needs to run against a real element set. Each test gets a new fixture, so
// nothing carries over from one test to the next.
class PropertiesWindowTest : public ::testing::Test {
protected:
    // The window gets the set, the tree and the directory at construction, so those members must
    // already exist; see the order of the fields below.
    PropertiesWindowTest() : window_(set_, tree_, dir_.Path(), [this] { Compose(); })
    {
        // The answer is read from nextColor_ at the moment of the click, so a test must set it
        // before pressing a colour button.
        window_.SetColorChooser([this](QWidget*, std::uint32_t) { return nextColor_; });
        window_.SetFileChooser(
            [this](QWidget*, const std::string&) { return std::optional<std::string>(png_); });
        // The 200 by 100 size is repeated in the loops of Count and FirstOf and in the clip
        // rectangle of Compose; change them together.
        EXPECT_TRUE(frame_.EnsureSize(nullptr, 0, 0, 200, 100));
        // The picture is only 4 by 4 pixels, which lets a test tell a stretched picture, red at
        // the centre of the box, from one drawn at its real size, red only in the corner.
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        EXPECT_TRUE(red.save(QString::fromStdString(png_)));
        Compose();
    }

    // The frame pipeline's part: the overlays drawn over a grey frame, on 25 Dec 2002 at 19:05:09.
    void Compose()
    {
        // Counts the redraws, so a test can tell whether an edit reached the callback at all.
        ++composed_;
        // The grey is laid down afresh each time. Without it, pixels from the previous drawing
        // would remain and checks for a vanished colour would fail.
        frame_.Image().fill(kGrey);
        OverlayDrawContext context;
        // A fixed clock makes the time and date texts predictable; the argument is ignored, so the
        // same moment is given whatever is asked for.
        context.clock = [](bool) { return ClockTime{2002, 12, 25, 3, 19, 5, 9}; };
        DrawOverlay(set_, frame_, Rect{0, 0, 200, 100}, false, context);
    }

    // Appends an element to the set and fills in enough for it to be visible in kBox. The set owns
    // it, so the returned pointer is only good until the element is removed or the set is cleared.
    OverlayElement* Add(ElementType kind)
    {
        OverlayElement* element = set_.Add();
        element->Type = static_cast<std::uint32_t>(kind);
        element->rect = kBox;
        if (element->IsTextKind()) {
            element->Color = kWhite;
            element->Font.SetFaceName("Arial");
            element->Font.height = -40;
            // The centring bits are on from the start. The case that clicks "Multiline Center"
            // once depends on this, as it expects the click to clear them.
            element->Flags = 0x300105;
            element->Data.Set("WW");
        } else if (kind != ElementType::Rectangle) {
            // Picture kinds keep a file path in the same Data field that holds the words of a text
            // element. A rectangle needs neither.
            element->Data.Set(png_);
        }
        if (kind == ElementType::Date)
            element->F1 = DATE_SHORT_NAMES;
        return element;
    }

    // The alpha byte is forced to opaque so that the result compares equal to kGrey and to qRgb
    // values, whatever the frame holds there.
    QRgb Pixel(int x, int y) const { return frame_.Image().pixel(x, y) | 0xFF000000; }

    // Counts exact matches over the whole frame. Blended pixels at the edges of letters do not
    // count, so tests ask for more than zero and not for a set number.
    int Count(std::uint32_t bgr) const
    {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                count += Pixel(x, y) == Rgb(bgr) ? 1 : 0;
        return count;
    }

    // The extent of the pixels in the colour: left and top-most.
    QPoint FirstOf(std::uint32_t bgr) const
    {
        // Starts just past the frame's far corner, so (200, 100) is the result when no pixel
        // matches. The two minimums are taken separately, so the point need not itself have the
        // colour: pixels at (30, 50) and (60, 25) give (30, 25).
        QPoint first(200, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (Pixel(x, y) == Rgb(bgr))
                    first = QPoint(std::min(first.x(), x), std::min(first.y(), y));
        return first;
    }

    // Opens the window on the element and brings the named tab to the front. Child and Labelled
    // search only the current page, so this or another call that selects a page must come first.
    void OpenOn(OverlayElement* element, const char* tab)
    {
        window_.ShowProperties(element, true);
        const int index = static_cast<int>(window_.TabTitles().indexOf(QLatin1String(tab)));
        // A failed ASSERT leaves only this helper, not the test that called it, so the test
        // carries on after the failure is recorded.
        ASSERT_GE(index, 0) << tab;
        window_.SelectTab(index);
        ASSERT_NE(window_.CurrentPage(), nullptr);
    }

    // Finds a control by object name, at any depth below the current page. Names may recur between
    // pages: "translucency" is on both Background and Image, and the selected tab decides which is
    // found. A missing name is recorded as a failure and gives null, which the callers do not
    // check.
    template <class T = QWidget>
    T* Child(const char* name) const
    {
        T* found = window_.CurrentPage()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Finds a control by its exact text and returns the first match. The default type takes in
    // push buttons and check boxes alike; a caller names a narrower type when only that sort of
    // control will do.
    template <class T = QAbstractButton>
    T* Labelled(const char* text) const
    {
        for (T* widget : window_.CurrentPage()->findChildren<T*>()) {
            if (widget->text() == QLatin1String(text))
                return widget;
        }
        ADD_FAILURE() << "no control " << text;
        return nullptr;
    }

    // Types into an edit as a person would, over what it shows.
    static void Type(QLineEdit* edit, const char* text)
    {
        // With everything selected, the first key replaces the old text. The keys arrive one at a
        // time, so "250" passes through "2" and "25", and the window may react to each.
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(text));
    }

    static void Choose(QComboBox* combo, int row)
    {
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is sent by hand to imitate one.
        combo->setCurrentIndex(row);
        Q_EMIT combo->activated(row);
    }

    // The order of these fields matters. png_ is built from dir_, and window_ comes last because
    // it is built from the set, the tree and the directory; it is also destroyed first, while the
    // things its callback uses still exist.
    test::TempDir dir_;
    std::string png_ = dir_.File("red.png");
    ConfigTree tree_;
    OverlaySet set_;
    FrameSurface frame_;
    int composed_ = 0;
    // Empty until a test sets it, in which case the colour chooser returns no colour.
    std::optional<std::uint32_t> nextColor_;
    PropertiesWindow window_;
};

// The title and tabs are rebuilt for each type number. Type 9 has no pages, yet the window still
// reports the element as shown; with no element at all, the drawing order takes the place of the
// pages.
TEST_F(PropertiesWindowTest, TabsFollowTheKindOfTheElement)
{
    struct Case {
        std::uint32_t type;
        const char* tabs;  // comma-separated
    };
    const Case cases[] = {
        {1, "Text,Flags,Background"},
        {2, "Time,Text,Flags,Background"},
        {3, "Date,Text,Flags,Background"},
        {4, "Rectangle"},
        {5, "Image,Transparency,Background"},
        {6, "Image,Transparency,Background"},
        {9, ""},
    };
    for (const Case& c : cases) {
        OverlayElement* element = set_.Add();
        element->Type = c.type;
        window_.ShowProperties(element, true);
        EXPECT_EQ(window_.TabTitles().join(u','), QLatin1String(c.tabs)) << c.type;
        EXPECT_EQ(window_.ShownElement(), element);
    }
    window_.ShowProperties(nullptr, false);
    EXPECT_EQ(window_.TabTitles(), QStringList{QStringLiteral("Drawing Order")});
    EXPECT_EQ(window_.windowTitle(), QLatin1String("Properties"));
}

// Every page: a control, the field it writes and what the composed frame then shows.
TEST_F(PropertiesWindowTest, EachPageWritesTheElementAndTheFrameShowsIt)
{
    // One edit and its proof: prepare adjusts the fresh element before it is drawn and may be
    // null, act works the controls, and check looks at the element and the frame.
    struct Case {
        const char* name;
        ElementType kind;
        const char* tab;
        std::function<void(OverlayElement&)> prepare;
        std::function<void()> act;
        std::function<void(const OverlayElement&)> check;
    };
    // Shared by the layout cases, which fill it at the start of act, while the frame still shows
    // the old layout.
    QPoint before;  // where the text began before a layout change
    const Case cases[] = {
        {"text colour", ElementType::Text, "Text", nullptr,
         [&] { nextColor_ = kRed; Labelled("Color")->click(); },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Color, kRed);
             EXPECT_GT(Count(kRed), 0);
             EXPECT_EQ(Count(kWhite), 0);
         }},
        {"typed text", ElementType::Text, "Text", [](OverlayElement& e) { e.Data.Set(""); },
         [&] {
             auto* edit = Child<QPlainTextEdit>("text");
             // A key event made from a key code carries the small letter even with Shift held,
             // hence "w" in the check. The single Return is stored as a carriage return and a line
             // feed.
             QTest::keyClick(edit, Qt::Key_W, Qt::ShiftModifier);
             QTest::keyClick(edit, Qt::Key_Return);
             QTest::keyClick(edit, Qt::Key_W, Qt::ShiftModifier);
         },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Data.View(), "w\r\nw");
             EXPECT_GT(Count(kWhite), 0);
         }},
        {"shadow", ElementType::Text, "Text", [](OverlayElement& e) { e.Shadow = 0; },
         [&] { Type(Child<QLineEdit>("shadow"), "3"); },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Shadow, 3);
             EXPECT_GT(Count(kShadowGrey), 0);
         }},
        {"horizontal align", ElementType::Text, "Flags",
         [](OverlayElement& e) { e.Flags = DT_SINGLELINE; e.Shadow = 0; },
         [&] {
             // Prepare left only DT_SINGLELINE in the flags, so the text starts at the left. Row 2
             // of the first combo box must set DT_RIGHT, which pushes the text over by more than
             // 40 pixels in the 160 pixel box.
             before = FirstOf(kWhite);
             Choose(window_.CurrentPage()->findChildren<QComboBox*>().at(0), 2);
         },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Flags & 3, DT_RIGHT);
             EXPECT_GT(FirstOf(kWhite).x(), before.x() + 40);
         }},
        {"multiline centre off", ElementType::Text, "Flags", nullptr,
         [&] {
             before = FirstOf(kWhite);
             Labelled("Multiline Center")->click();
         },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Flags & (FLAG_MULTILINE_CENTER | FLAG_ESCAPEMENT_CENTER), 0u);
             EXPECT_NE(e.Flags & DT_NOCLIP, 0u);
             EXPECT_LT(FirstOf(kWhite).y(), before.y()) << "no longer centred, it moves up";
         }},
        {"24 hours", ElementType::Time, "Time", nullptr,
         [&] { Labelled("24 Hour")->click(); },
         [&](const OverlayElement& e) {
             EXPECT_NE(e.F1 & TIME_24_HOUR, 0u);
             // Evening is chosen for the fixed clock so that the 24 hour form differs from the 12
             // hour one: 19, not 7.
             EXPECT_EQ(e.Data.View(), "19:05:09");
         }},
        {"internet date", ElementType::Date, "Date", nullptr,
         [&] { Choose(Child<QComboBox>("dateFormat"), 6); },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.F1 & DATE_STYLE_MASK, DATE_INTERNET);
             // Choosing the format also fills in its separator, without anything being typed into
             // that field.
             EXPECT_EQ(Child<QLineEdit>("dateSeparator")->text(), QLatin1String("."));
             EXPECT_EQ(e.Data.View(), "2002.12.25");
         }},
        {"date separator", ElementType::Date, "Date",
         [](OverlayElement& e) { e.F1 = DATE_INTERNET; },
         [&] { Type(Child<QLineEdit>("dateSeparator"), "/"); },
         [&](const OverlayElement& e) { EXPECT_EQ(e.Data.View(), "2002/12/25"); }},
        {"text background", ElementType::Text, "Background",
         [](OverlayElement& e) { e.BackgroundColor = kBlue; },
         [&] { Labelled<QCheckBox>("Background")->click(); },
         [&](const OverlayElement& e) {
             EXPECT_NE(e.F1 & OPT_BACKGROUND, 0u);
             EXPECT_EQ(Pixel(21, 21), Rgb(kBlue));
         }},
        {"text translucency", ElementType::Text, "Background",
         [](OverlayElement& e) { e.BackgroundColor = kBlue; e.F1 = OPT_BACKGROUND; },
         [&] { Type(Child<QLineEdit>("translucency"), "50"); },
         [&](const OverlayElement& e) {
             // Translucency is stored in hundredths of a percent, so 50 becomes 5000. The pixel
             // must then be a mix, neither the plain blue nor the bare grey.
             EXPECT_EQ(e.Translucency, 5000u);
             EXPECT_NE(Pixel(21, 21), Rgb(kBlue));
             EXPECT_NE(Pixel(21, 21), kGrey);
         }},
        {"rectangle colour", ElementType::Rectangle, "Rectangle", nullptr,
         [&] { nextColor_ = kGreen; Labelled("Color")->click(); },
         [&](const OverlayElement& e) {
             // A rectangle is filled with BackgroundColor; the Color button on its page writes
             // that field and not Color, as it does for text.
             EXPECT_EQ(e.BackgroundColor, kGreen);
             EXPECT_EQ(Pixel(100, 50), Rgb(kGreen));
         }},
        {"picture file name", ElementType::Picture, "Image",
         [](OverlayElement& e) { e.Data.Set(""); },
         [&] { Type(Child<QLineEdit>("fileName"), png_.c_str()); },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Data.View(), png_);
             EXPECT_EQ(Pixel(100, 50), qRgb(255, 0, 0));
             EXPECT_EQ(Child<QComboBox>("pictureFiles")->currentText(), QLatin1String("red.png"));
         }},
        {"picture from the file dialog", ElementType::Watermark, "Image",
         [](OverlayElement& e) { e.Data.Set(""); },
         [&] { Labelled("...")->click(); },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Data.View(), png_);
             EXPECT_EQ(Pixel(100, 50), qRgb(255, 0, 0));
         }},
        {"picture translucency", ElementType::Picture, "Image", nullptr,
         [&] { Type(Child<QLineEdit>("translucency"), "100"); },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.Translucency, 10000u);
             // At 100 percent, stored as 10000, nothing of the picture is left and the grey behind
             // it shows.
             EXPECT_EQ(Pixel(100, 50), kGrey);
         }},
        {"real size", ElementType::Picture, "Image", nullptr,
         [&] { Labelled<QCheckBox>("Real Size")->click(); },
         [&](const OverlayElement& e) {
             EXPECT_NE(e.F1 & IMAGE_REAL_SIZE, 0u);
             // At its real size the 4 by 4 picture covers only the corner of the box, so (21, 21)
             // is red while the centre stays grey.
             EXPECT_EQ(Pixel(21, 21), qRgb(255, 0, 0));
             EXPECT_EQ(Pixel(100, 50), kGrey);
         }},
        {"transparency", ElementType::Picture, "Transparency",
         [](OverlayElement& e) { e.TransparentColor = kRed; },
         [&] { Labelled<QCheckBox>("Transparency")->click(); },
         [&](const OverlayElement& e) {
             EXPECT_NE(e.F1 & IMAGE_TRANSPARENT, 0u);
             EXPECT_EQ(Pixel(100, 50), kGrey);
         }},
        {"positive tolerance to its end", ElementType::Picture, "Transparency",
         [](OverlayElement& e) { e.F1 = IMAGE_TRANSPARENT; e.TransparentColor = Bgr(200, 0, 0); },
         [&] {
             // The picture's red is 255 and the key's is 200, a gap of 55 upwards. With no
             // tolerance the picture stays; once the slider is at its end, 100, the gap is covered
             // and the picture disappears.
             EXPECT_EQ(Pixel(100, 50), qRgb(255, 0, 0)) << "not keyed before";
             QTest::keyClick(Child<QSlider>("positive"), Qt::Key_End);
         },
         [&](const OverlayElement& e) {
             EXPECT_EQ(e.ChromaPositive, 100);
             EXPECT_EQ(Child<QLineEdit>("positiveEdit")->text(), QLatin1String("100"));
             EXPECT_EQ(Pixel(100, 50), kGrey);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is taken off the last element before the set is cleared, so that no page is
        // left pointing at an element that is gone.
        window_.ShowProperties(nullptr, false);
        set_.Clear();
        OverlayElement* element = Add(c.kind);
        if (c.prepare)
            c.prepare(*element);
        // Draws the prepared element first, because some acts measure the frame before they change
        // anything. No Compose follows act, so the pixels in check prove that the window called
        // for the redraw itself.
        Compose();
        OpenOn(element, c.tab);
        c.act();
        c.check(*element);
    }
}

// Types a number and compares both what is stored and what the edit then shows. No Return is
// pressed and focus is not moved, so limits must be applied while typing.
TEST_F(PropertiesWindowTest, TypedNumbersAreHeldToTheirFields)
{
    struct Case {
        ElementType kind;
        const char* tab;
        const char* edit;
        const char* typed;
        // Returns a wide signed type so that signed and unsigned fields of different sizes fit the
        // one table.
        std::function<std::int64_t(const OverlayElement&)> field;
        std::int64_t stored;
        const char* shown;
    };
    // Out of range entries are replaced in the edit by the limit: 250 becomes 200, and eleven
    // nines become the largest 32 bit integer. An entry within range keeps its text even when
    // storage is coarser: 12.345 percent is 1234.5 hundredths, stored as 1234. A negative
    // translucency also ends at 100.00, not at zero.
    const Case cases[] = {
        {ElementType::Text, "Text", "shadow", "250", [](auto& e) { return e.Shadow; }, 200, "200"},
        {ElementType::Text, "Text", "shadow", "-999", [](auto& e) { return e.Shadow; }, -200,
         "-200"},
        {ElementType::Text, "Text", "fontWidth", "5000", [](auto& e) { return e.Font.width; },
         1000, "1000"},
        {ElementType::Text, "Text", "rotation", "99999999999",
         [](auto& e) { return e.Font.escapement; }, INT32_MAX, "2147483647"},
        {ElementType::Text, "Background", "translucency", "12.345",
         [](auto& e) { return e.Translucency; }, 1234, "12.345"},
        {ElementType::Time, "Background", "translucency", "150",
         [](auto& e) { return e.Translucency; }, 10000, "100.00"},
        {ElementType::Date, "Background", "translucency", "-5",
         [](auto& e) { return e.Translucency; }, 10000, "100.00"},
        {ElementType::Picture, "Transparency", "negativeEdit", "300",
         [](auto& e) { return e.ChromaNegative; }, 255, "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
        window_.ShowProperties(nullptr, false);
        set_.Clear();
        OverlayElement* element = Add(c.kind);
        OpenOn(element, c.tab);
        QLineEdit* edit = Child<QLineEdit>(c.edit);
        Type(edit, c.typed);
        EXPECT_EQ(c.field(*element), c.stored);
        EXPECT_EQ(edit->text(), QLatin1String(c.shown));
    }
}

TEST_F(PropertiesWindowTest, FollowsTheSelectionAndActsOnlyOnElementsStillInTheSet)
{
    OverlayElement* text = Add(ElementType::Text);
    OverlayElement* picture = Add(ElementType::Picture);

    // The second argument asks for the window to open. With false, a closed window stays closed,
    // while an open one moves on to the new element.
    window_.ShowProperties(text, false);
    EXPECT_FALSE(window_.IsOpen()) << "following alone does not open it";

    OpenOn(text, "Text");
    PropertyPage* page = window_.CurrentPage();
    text->Shadow = 7;
    window_.RefreshProperties();
    window_.ShowProperties(text, false);
    // Keeping the page object matters to a user in mid-edit, since a rebuilt page would lose the
    // focus and the cursor.
    EXPECT_EQ(window_.CurrentPage(), page) << "the same element only refreshes";
    EXPECT_EQ(Child<QLineEdit>("shadow")->text(), QLatin1String("7"));

    window_.ShowProperties(picture, false);
    EXPECT_EQ(window_.ShownElement(), picture);
    EXPECT_EQ(window_.TabTitles().first(), QLatin1String("Image"));
    Type(Child<QLineEdit>("translucency"), "40");
    EXPECT_EQ(picture->Translucency, 4000u);
    // The earlier element must stay untouched, which shows that the new page writes to the picture
    // and not to the one shown before.
    EXPECT_EQ(text->Translucency, 0u);

    window_.ShowProperties(nullptr, false);
    auto* list = Child<QTreeWidget>("drawingOrder");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QLatin1String("red.png")) << "the top element is listed first";
    EXPECT_EQ(list->topLevelItem(1)->text(0), QLatin1String("WW"));

    // A page left on an element that was removed changes nothing.
    window_.ShowProperties(text, false);
    set_.Remove(text, true);
    // Read after the removal, so that only a redraw caused by the typing could change the count.
    const int before = composed_;
    Type(Child<QLineEdit>("shadow"), "9");
    EXPECT_EQ(composed_, before);
}

// X, Y, Width and Height sit above the pages for every kind, write the box as they are typed
// into, and show it again when it moved elsewhere.
TEST_F(PropertiesWindowTest, GeometryFieldsEditTheElementsBox)
{
    // Built by hand rather than with Add, because the box must have its own starting size: edges
    // 10, 10, 60, 40 give a width of 50 and a height of 30.
    OverlayElement* element = set_.Add();
    element->Type = static_cast<std::uint32_t>(ElementType::Rectangle);
    element->BackgroundColor = 0x0000FF;
    element->rect = Rect{10, 10, 60, 40};
    window_.ShowProperties(element, true);
    QWidget* geometry = window_.Geometry();
    ASSERT_TRUE(geometry->isVisible());
    const auto field = [&](const char* name) {
        auto* box = geometry->findChild<QSpinBox*>(QLatin1String(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    };
    EXPECT_EQ(field("x")->value(), 10);
    EXPECT_EQ(field("width")->value(), 50);

    // The rows build on one another, so their order matters. Changing x or y moves the box and
    // keeps its size: y at -5 with height 30 puts the bottom at 25. Width and height move only the
    // right or bottom edge: 30 + 120 = 150, and -5 + 70 = 65.
    const struct {
        const char* name;
        const char* typed;
        Rect after;
    } cases[] = {
        {"x", "30", {30, 10, 80, 40}},
        {"y", "-5", {30, -5, 80, 25}},
        {"width", "120", {30, -5, 150, 25}},
        {"height", "70", {30, -5, 150, 65}},
        {"width", "3", {30, -5, 150, 65}},  // below the smallest box: not taken
    };
    for (const auto& c : cases) {
        QSpinBox* box = field(c.name);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(c.typed));
        EXPECT_EQ(element->rect, c.after) << c.name << " " << c.typed;
    }
    // Right and bottom edges are exclusive. With a right edge of 150 and a bottom of 65, (149, 64)
    // is the last pixel inside and (151, 64) is clear of the box.
    EXPECT_EQ(Rgb(0x0000FF), Pixel(149, 64)) << "the frame shows the new box";
    EXPECT_NE(Rgb(0x0000FF), Pixel(151, 64));

    element->rect = Rect{1, 2, 21, 32};  // moved by the mouse, say
    window_.RefreshProperties();
    EXPECT_EQ(field("x")->value(), 1);
    EXPECT_EQ(field("y")->value(), 2);
    EXPECT_EQ(field("width")->value(), 20);
    EXPECT_EQ(field("height")->value(), 30);
    window_.ShowProperties(nullptr, false);
    EXPECT_FALSE(geometry->isVisible()) << "the drawing order has no box";
}

// Elements are drawn in set order, so the last one covers the others, and the list shows them in
// reverse. Green, added first, is therefore row 1; moving it up puts it at the back of the set and
// on top in the frame.
TEST_F(PropertiesWindowTest, DrawingOrderMovesTheSelectedRowAndStoresFixedOrder)
{
    OverlayElement* green = Add(ElementType::Rectangle);
    green->BackgroundColor = kGreen;
    OverlayElement* blue = Add(ElementType::Rectangle);
    blue->BackgroundColor = kBlue;
    Compose();
    ASSERT_EQ(Pixel(100, 50), Rgb(kBlue));
    window_.ShowProperties(nullptr, true);
    auto* list = Child<QTreeWidget>("drawingOrder");
    list->setCurrentItem(list->topLevelItem(1));
    Labelled("Move Up")->click();
    EXPECT_EQ(set_.Elements().back().get(), green);
    EXPECT_EQ(Pixel(100, 50), Rgb(kGreen));
    // The current item is looked up again after the move, as the check concerns whichever row the
    // list now holds as current.
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0) << "the moved row stays selected";

    Labelled<QCheckBox>("Fixed Order")->click();
    // The setting is read straight from the config tree, so ticking the box must store it at once.
    EXPECT_TRUE(SettingsReader(tree_).Switch(SettingId::FixedDrawingOrder));
}

TEST_F(PropertiesWindowTest, ImageEffectsNeedsAHookAndGivesItAChain)
{
    OverlayElement* picture = Add(ElementType::Picture);
    OpenOn(picture, "Image");
    // With no hook there is nothing to run, so the button is disabled. The hook arrives while the
    // page is already open, which is why a refresh comes before the click.
    EXPECT_FALSE(Labelled("Image Effects")->isEnabled());
    OverlayElement* given = nullptr;
    window_.SetImageEffectsHook([&](OverlayElement& element) { given = &element; });
    window_.RefreshProperties();
    Labelled("Image Effects")->click();
    EXPECT_EQ(given, picture);
    // The hook only notes the element's address, so the chain must have been made by the window.
    EXPECT_NE(picture->chain, nullptr);
}

// The program's end closes every window, the Properties window too, while a colour dialog may be
// running its own event loop on behalf of the page being dropped.
TEST_F(PropertiesWindowTest, ClosingTheWindowUnderTheRealColourDialogKeepsTheElement)
{
    // A window of its own, without a colour chooser, so that the Color button runs the real
    // dialog. Labelled looks only at window_, so the button is searched for by hand below.
    PropertiesWindow window(set_, tree_, dir_.Path(), [] {});
    OverlayElement* text = Add(ElementType::Text);
    window.ShowProperties(text, true);
    window.SelectTab(static_cast<int>(window.TabTitles().indexOf(QStringLiteral("Text"))));
    ASSERT_NE(window.CurrentPage(), nullptr);
    QAbstractButton* color = nullptr;
    for (auto* button : window.CurrentPage()->findChildren<QAbstractButton*>())
        if (button->text() == QLatin1String("Color"))
            color = button;
    ASSERT_NE(color, nullptr);

    // The timer cannot fire until an event loop runs, and the first one to do so is the dialog's,
    // inside click(). The window is thus closed while the button's handler is still on the stack.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    color->click();
    // The button is not touched after the click, since its page may be gone by now. The element
    // keeps the white that Add gave it, as no colour was accepted.
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(text->Color, kWhite);
}

// The Charmap button starts the desktop's character map on its own: in a session of its own, and
// reaped once it ends though nobody waits for it.
TEST(PropertiesWindowCharmapTest, CharmapStartsTheCharacterMapOnItsOwn)
{
    test::TempDir dir;
    const std::string record = dir.File("record");
    // A script that writes to the record file stands in for the real character map. It needs the
    // execute permission set on the next line to count as a program.
    test::WriteFile(dir.File("gucharmap"), test::SessionRecorderScript(record));
    std::filesystem::permissions(dir.File("gucharmap"), std::filesystem::perms::owner_all);
    // Copied into a string because the later setenv may invalidate what getenv returned.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (dir.Path() + ":" + path).c_str(), 1);
    ConfigTree tree;
    OverlaySet set;
    // The search path is changed only around this construction. It is back to normal before the
    // click, so the script runs only if the window kept the location it found here.
    PropertiesWindow window(set, tree, dir.Path(), [] {});  // looks for the character map
    ::setenv("PATH", path.c_str(), 1);

    OverlayElement* element = set.Add();
    element->Type = static_cast<std::uint32_t>(ElementType::Text);
    window.ShowProperties(element, true);
    window.SelectTab(static_cast<int>(window.TabTitles().indexOf(QStringLiteral("Text"))));
    ASSERT_NE(window.CurrentPage(), nullptr);
    QPushButton* charmap = nullptr;
    for (QPushButton* button : window.CurrentPage()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Charmap"))
            charmap = button;
    }
    ASSERT_NE(charmap, nullptr);
    // The button is enabled only if the search found a program.
    ASSERT_TRUE(charmap->isEnabled());
    charmap->click();

    EXPECT_TRUE(test::LedItsOwnSessionAndWasReaped(record, 20000));
}

}  // namespace
}  // namespace stillwave
