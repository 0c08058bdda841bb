#include "overlay/ui/OverlayEditor.h"

#include "overlay/OverlaySet.h"
#include "overlay/PastedElement.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace stillwave {
namespace {

struct RecordingProperties : PropertiesHook {
    void ShowProperties(OverlayElement* element, bool open) override
    {
        shown = element;
        opened += open ? 1 : 0;
    }
    void RefreshProperties() override { ++refreshed; }

    OverlayElement* shown = nullptr;
    int opened = 0;
    int refreshed = 0;
};

class OverlayEditorTest : public ::testing::Test {
protected:
    OverlayEditorTest()
    {
        window_.resize(320, 240);
        window_.show();
        OverlayEditor::Hooks hooks;
        hooks.recompose = [this] { ++recomposed_; };
        hooks.edited = [this](std::uintptr_t key) { edits_.push_back(key); };
        hooks.fixedDrawingOrder = [this] { return fixedOrder_; };
        hooks.properties = &properties_;
        hooks.runMenu = [this](QMenu& menu, QPoint) {
            for (QAction* action : menu.actions()) {
                if (action->text() == menuChoice_ && action->isEnabled())
                    action->trigger();
            }
        };
        editor_ = new OverlayEditor(set_, &window_, &window_, hooks);
    }

    OverlayElement* AddBox(const Rect& box, ElementType type = ElementType::Rectangle)
    {
        OverlayElement* element = set_.Add();
        element->Type = static_cast<std::uint32_t>(type);
        element->rect = box;
        return element;
    }

    // A real drag through the window: press, two moves with the button held, release.
    void DragThrough(QPoint from, QPoint to)
    {
        QTest::mouseMove(&window_, from);
        QTest::mousePress(&window_, Qt::LeftButton, Qt::NoModifier, from);
        SendMove(from);
        SendMove(to);
        QTest::mouseRelease(&window_, Qt::LeftButton, Qt::NoModifier, to);
    }

    void SendMove(QPoint p)
    {
        QMouseEvent move(QEvent::MouseMove, p, window_.mapToGlobal(p), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window_, &move);
    }

    QWidget window_;
    OverlaySet set_;
    RecordingProperties properties_;
    OverlayEditor* editor_ = nullptr;  // the window's child
    int recomposed_ = 0;
    std::vector<std::uintptr_t> edits_;  // the merge key of every finished edit
    bool fixedOrder_ = false;
    QString menuChoice_;
};

TEST(OverlayEditorZone, EdgesAndCornersReachFivePixelsIn)
{
    const Rect box{10, 10, 110, 60};
    const struct { QPoint p; int zone; } cases[] = {
        {{9, 30}, OverlayEditor::ZoneNone},        {{110, 30}, OverlayEditor::ZoneNone},
        {{50, 30}, OverlayEditor::ZoneInside},     {{15, 30}, OverlayEditor::ZoneLeft},
        {{16, 30}, OverlayEditor::ZoneInside},     {{105, 30}, OverlayEditor::ZoneRight},
        {{50, 10}, OverlayEditor::ZoneTop},        {{50, 59}, OverlayEditor::ZoneBottom},
        {{10, 10}, OverlayEditor::ZoneTopLeft},    {{109, 12}, OverlayEditor::ZoneTopRight},
        {{12, 57}, OverlayEditor::ZoneBottomLeft}, {{108, 58}, OverlayEditor::ZoneBottomRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverlayEditor::ZoneOf(c.p, box), c.zone) << c.p.x() << "," << c.p.y();
}

TEST_F(OverlayEditorTest, AClickWithTextArmedPlacesAClickSizedTextAndOpensProperties)
{
    int disarmed = 0;
    QObject::connect(editor_, &OverlayEditor::Disarmed, [&] { ++disarmed; });
    set_.SetPlacementKind(ElementType::Text);
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));

    ASSERT_EQ(set_.Count(), 1u);
    const OverlayElement& placed = *set_.Elements().front();
    EXPECT_EQ(placed.Kind(), ElementType::Text);
    EXPECT_EQ(placed.rect, (Rect{40, 30, 140, 55}));  // an empty text is not grown
    EXPECT_EQ(editor_->Current(), &placed);
    EXPECT_EQ(properties_.shown, &placed);
    EXPECT_EQ(properties_.opened, 1);
    EXPECT_EQ(set_.PlacementKind(), ElementType::None);
    EXPECT_EQ(disarmed, 1);
}

TEST_F(OverlayEditorTest, DraggingWithAToolArmedDrawsTheBox)
{
    set_.SetPlacementKind(ElementType::Rectangle);
    DragThrough(QPoint(10, 20), QPoint(90, 70));
    ASSERT_EQ(set_.Count(), 1u);
    EXPECT_EQ(set_.Elements().front()->rect, (Rect{10, 20, 90, 70}));
    ASSERT_TRUE(editor_->SelectionBox());
    EXPECT_EQ(*editor_->SelectionBox(), (Rect{10, 20, 90, 70}));
}

TEST_F(OverlayEditorTest, MovingAndResizingKeepTheBoxAtLeastFifteenPixels)
{
    OverlayElement* box = AddBox({50, 50, 150, 100});
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    ASSERT_EQ(editor_->Current(), box);

    DragThrough(QPoint(100, 75), QPoint(110, 85));  // inside: a move
    EXPECT_EQ(box->rect, (Rect{60, 60, 160, 110}));

    // The left edge pulled past the right edge stays where it was ...
    QTest::mouseMove(&window_, QPoint(61, 80));
    QTest::mousePress(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(61, 80));
    SendMove(QPoint(61, 80));
    SendMove(QPoint(300, 80));
    EXPECT_EQ(box->rect, (Rect{60, 60, 160, 110}));
    // ... and just short of it the box is held at 15 pixels wide.
    SendMove(QPoint(151, 80));
    EXPECT_EQ(box->rect, (Rect{150, 60, 165, 110}));
    QTest::mouseRelease(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(151, 80));
    EXPECT_GT(recomposed_, 0);
}

// A window showing the picture at twice its size: the mouse is mapped through the zoom, so the
// handles sit where they are drawn.
TEST(OverlayEditorZoom, HandlesAreHitThroughTheZoom)
{
    QWidget window;
    window.resize(640, 480);
    window.show();
    OverlaySet set;
    OverlayEditor::Hooks hooks;
    hooks.toPicture = [](QPointF p) { return QPoint(int(p.x() / 2), int(p.y() / 2)); };
    hooks.pictureSize = [] { return QSize(320, 240); };
    auto* editor = new OverlayEditor(set, &window, &window, hooks);
    OverlayElement* box = set.Add();
    box->Type = static_cast<std::uint32_t>(ElementType::Rectangle);
    box->rect = Rect{50, 50, 150, 100};

    // (120, 150) on the window is (60, 75) in the picture: inside the box, not on its edge.
    QTest::mouseMove(&window, QPoint(120, 150));
    EXPECT_EQ(editor->HoverBox(), std::optional<Rect>(box->rect));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(120, 150));
    ASSERT_EQ(editor->Current(), box);

    // The bottom-right handle, drawn at (149, 99), is at (298, 198) on the window; 40 window
    // pixels are 20 picture pixels.
    const auto send = [&window](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, window.mapToGlobal(p),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseMove, QPoint(298, 198), Qt::NoButton);
    send(QEvent::MouseButtonPress, QPoint(298, 198), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(298, 198), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(338, 238), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(338, 238), Qt::NoButton);
    EXPECT_EQ(box->rect, (Rect{50, 50, 170, 120}));
}

TEST_F(OverlayEditorTest, ABoxDraggedOffTheLeftComesBackOnePixelInside)
{
    OverlayElement* box = AddBox({50, 50, 150, 100});
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    DragThrough(QPoint(100, 75), QPoint(-150, 75));
    EXPECT_EQ(box->rect, (Rect{1, 50, 101, 100}));
}

TEST_F(OverlayEditorTest, ClicksKeepTheSelectionInsideAndPickTheSmallestOutside)
{
    OverlayElement* large = AddBox({0, 0, 300, 200});
    OverlayElement* small = AddBox({200, 150, 260, 190});
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(editor_->Current(), large);
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(210, 160));
    EXPECT_EQ(editor_->Current(), large) << "inside the selection it stays";
    editor_->Deselect();
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(210, 160));
    EXPECT_EQ(editor_->Current(), small);
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(310, 230));
    EXPECT_EQ(editor_->Current(), nullptr);
    EXPECT_FALSE(editor_->SelectionBox());
}

TEST_F(OverlayEditorTest, SelectingBringsToTopUnlessTheOrderIsFixed)
{
    for (const bool fixed : {false, true}) {
        set_.Clear();
        editor_->Forget();
        fixedOrder_ = fixed;
        OverlayElement* lower = AddBox({10, 10, 60, 60});
        AddBox({100, 100, 160, 160});
        editor_->Select(lower);
        EXPECT_EQ(set_.Elements().back().get() == lower, !fixed) << "fixed " << fixed;
    }
}

TEST_F(OverlayEditorTest, TypingStopsAt256BytesAndEnterAddsTwo)
{
    OverlayElement* text = AddBox({10, 10, 100, 40}, ElementType::Text);
    editor_->Select(text);
    QTest::keyClicks(&window_, QStringLiteral("ab"));
    QTest::keyClick(&window_, Qt::Key_Return);
    EXPECT_EQ(text->Data.View(), "ab\r\n");
    QTest::keyClick(&window_, Qt::Key_Backspace);
    EXPECT_EQ(text->Data.View(), "ab\r");

    text->Data.Set(std::string(255, 'x'));
    QTest::keyClick(&window_, Qt::Key_Return);
    EXPECT_EQ(text->Data.View().size(), 257u);
    QTest::keyClicks(&window_, QStringLiteral("y"));
    EXPECT_EQ(text->Data.View().size(), 257u);
    EXPECT_GT(properties_.refreshed, 0);
}

TEST_F(OverlayEditorTest, DeleteAndInsertKeysRemoveAndDuplicate)
{
    OverlayElement* box = AddBox({10, 10, 60, 60});
    editor_->Select(box);
    QTest::keyClick(&window_, Qt::Key_Insert);
    ASSERT_EQ(set_.Count(), 2u);
    OverlayElement* copy = editor_->Current();
    EXPECT_EQ(copy->rect, (Rect{15, 15, 65, 65}));
    QTest::keyClick(&window_, Qt::Key_Delete);
    EXPECT_EQ(set_.Count(), 1u);
    EXPECT_EQ(editor_->Current(), nullptr);
    EXPECT_TRUE(set_.Contains(box));
}

// The element under the mouse, deleted from its context menu, leaves no outline behind: neither
// its selection frame nor the hover frame the pointer drew on the way there.
TEST_F(OverlayEditorTest, DeletingFromTheContextMenuLeavesNoOutline)
{
    AddBox({40, 40, 120, 100});
    const QPoint over(80, 70);
    QMouseEvent hover(QEvent::MouseMove, over, window_.mapToGlobal(over), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window_, &hover);
    ASSERT_TRUE(editor_->HoverBox());

    menuChoice_ = QStringLiteral("Delete");
    QTest::mouseClick(&window_, Qt::RightButton, Qt::NoModifier, over);
    EXPECT_EQ(set_.Count(), 0u);
    EXPECT_FALSE(editor_->SelectionBox());
    EXPECT_FALSE(editor_->HoverBox());
    QImage marks(window_.size(), QImage::Format_RGB32);
    marks.fill(Qt::white);
    QPainter painter(&marks);
    editor_->PaintMarks(painter);
    painter.end();
    int drawn = 0;
    for (int y = 0; y < marks.height(); ++y)
        for (int x = 0; x < marks.width(); ++x)
            drawn += marks.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_EQ(drawn, 0);
}

TEST_F(OverlayEditorTest, ArrowKeysMoveAndWithCtrlResizeTheSelectedElement)
{
    OverlayElement* box = AddBox({50, 50, 150, 100});
    QTest::keyClick(&window_, Qt::Key_Right);
    EXPECT_EQ(box->rect, (Rect{50, 50, 150, 100})) << "nothing is selected";
    editor_->Select(box);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Rect after;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, {51, 50, 151, 100}},
        {Qt::Key_Down, Qt::NoModifier, {51, 51, 151, 101}},
        {Qt::Key_Left, Qt::ShiftModifier, {41, 51, 141, 101}},
        {Qt::Key_Up, Qt::ShiftModifier, {41, 41, 141, 91}},
        {Qt::Key_Right, Qt::ControlModifier, {41, 41, 142, 91}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {41, 41, 142, 101}},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {41, 41, 132, 101}},
        {Qt::Key_Up, Qt::ControlModifier, {41, 41, 132, 100}},
    };
    for (const auto& c : cases) {
        QTest::keyClick(&window_, c.key, c.modifiers);
        EXPECT_EQ(box->rect, c.after) << c.key << " " << c.modifiers;
        EXPECT_EQ(*editor_->SelectionBox(), c.after) << "the selection follows";
    }
    // Shrinking stops at the 15 pixels a drag keeps.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(&window_, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&window_, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(box->rect, (Rect{41, 41, 56, 56}));
    // A run of arrow presses on one element is one undo step.
    ASSERT_FALSE(edits_.empty());
    EXPECT_NE(edits_.front(), 0u);
    EXPECT_TRUE(std::all_of(edits_.begin(), edits_.end(),
                            [&](std::uintptr_t key) { return key == edits_.front(); }));
    EXPECT_GT(properties_.refreshed, 0);
}

// Undo takes back whole edits: a drag is one, however many moves it had; a click that changes
// nothing is none; typing into one element is a run of its own.
TEST_F(OverlayEditorTest, EachFinishedEditIsReportedOnce)
{
    OverlayElement* text = AddBox({50, 50, 150, 100}, ElementType::Text);
    QTest::mouseClick(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    EXPECT_TRUE(edits_.empty()) << "selecting is no edit";
    QTest::mouseMove(&window_, QPoint(100, 75));
    QTest::mousePress(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    for (int x = 100; x <= 140; x += 5)
        SendMove(QPoint(x, 75));
    EXPECT_TRUE(edits_.empty()) << "not while the button is down";
    QTest::mouseRelease(&window_, Qt::LeftButton, Qt::NoModifier, QPoint(140, 75));
    EXPECT_EQ(edits_, (std::vector<std::uintptr_t>{0}));

    edits_.clear();
    QTest::keyClicks(&window_, QStringLiteral("abc"));
    ASSERT_EQ(edits_.size(), 3u);
    EXPECT_NE(edits_[0], 0u);
    EXPECT_EQ(edits_[1], edits_[0]);
    EXPECT_EQ(edits_[2], edits_[0]);

    edits_.clear();
    editor_->Duplicate();
    editor_->Delete();
    EXPECT_EQ(edits_, (std::vector<std::uintptr_t>{0, 0}));
    EXPECT_TRUE(set_.Contains(text));
}

TEST_F(OverlayEditorTest, PastedTextKeepsItsFirst64Bytes)
{
    QGuiApplication::clipboard()->setText(QString(100, u'q'));
    editor_->ResetPastePoint();
    editor_->Paste();
    ASSERT_EQ(set_.Count(), 1u);
    const OverlayElement& pasted = *set_.Elements().front();
    EXPECT_EQ(pasted.Kind(), ElementType::Text);
    EXPECT_EQ(pasted.Data.View(), std::string(64, 'q'));
    EXPECT_EQ(pasted.Flags, 0x300125u);
    // Measured on the window's surface, then grown for the margins: one long line.
    EXPECT_LT(pasted.rect.left, 20);
    EXPECT_LT(pasted.rect.top, 20);
    EXPECT_GT(pasted.rect.Width(), 200);
    EXPECT_EQ(editor_->Current(), &pasted);
}

TEST_F(OverlayEditorTest, ACopiedElementPastesByteForByteIntoAnotherSet)
{
    OverlayElement* source = AddBox({20, 20, 120, 70}, ElementType::Text);
    source->Data.Set("hello");
    source->Font.SetFaceName("Arial");
    source->Color = 0x123456;
    source->Translucency = 500;
    editor_->Select(source);
    editor_->Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    const OverlayElement::Record copied = source->ToRecord();

    // A later run: a fresh set and window, the record still on the clipboard.
    QWidget window;
    window.resize(320, 240);
    OverlaySet set;
    auto* editor = new OverlayEditor(set, &window, nullptr, {});
    editor->ResetPastePoint();
    editor->Paste();
    ASSERT_EQ(set.Count(), 1u);
    const OverlayElement::Record pasted = set.Elements().front()->ToRecord();
    const auto differs = std::mismatch(copied.begin(), copied.end(), pasted.begin());
    EXPECT_EQ(differs.first, copied.end()) << "first difference at byte "
                                           << (differs.first - copied.begin());
}

TEST_F(OverlayEditorTest, PasteGoesToTheRightClickFromTheContextMenu)
{
    AddBox({20, 20, 80, 60});
    editor_->Select(set_.Elements().front().get());
    editor_->Copy();
    editor_->Deselect();

    menuChoice_ = QStringLiteral("Paste");
    const QPoint click(150, 100);
    QTest::mouseClick(&window_, Qt::RightButton, Qt::NoModifier, click);
    ASSERT_EQ(set_.Count(), 2u);
    EXPECT_EQ(set_.Elements().back()->rect, (Rect{150, 100, 210, 140}));

    editor_->ResetPastePoint();  // the Edit menu's paste
    editor_->Paste();
    EXPECT_EQ(set_.Elements().back()->rect, (Rect{20, 20, 80, 60}));
}

TEST_F(OverlayEditorTest, ADamagedRecordIsBounded)
{
    OverlayElement::Record garbage;
    garbage.fill(0xFF);
    EXPECT_FALSE(BoundPastedRecord(garbage.data(), garbage.size() - 1));
    const auto bounded = BoundPastedRecord(garbage.data(), garbage.size());
    ASSERT_TRUE(bounded);
    OverlayElement element;
    element.FromRecord(*bounded);
    EXPECT_EQ(element.Data.View().size(), 1023u);
    EXPECT_EQ(element.Extra.View().size(), 1023u);
    EXPECT_GE(element.rect.Width(), 15);
    EXPECT_GE(element.rect.Height(), 15);
    EXPECT_LE(std::abs(element.Font.height), 1000);

    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(OverlayEditor::kElementMimeType),
                  QByteArray(reinterpret_cast<const char*>(garbage.data()),
                             static_cast<qsizetype>(garbage.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    editor_->ResetPastePoint();
    editor_->Paste();
    ASSERT_EQ(set_.Count(), 1u);
    EXPECT_EQ(set_.Elements().front()->rect.left, 20);
    EXPECT_EQ(set_.Elements().front()->Data.View().size(), 1023u);
}

TEST_F(OverlayEditorTest, DroppedPicturesStackOnOneBox)
{
    test::TempDir dir;
    QStringList names;
    for (const char* name : {"a.png", "b.JPG", "notes.txt", "c.bmp"}) {
        const QString path = QString::fromStdString(dir.Path()) + u'/' + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        names << path;
    }
    names << QString::fromStdString(dir.Path()) << QStringLiteral("/no/such/file.png");
    editor_->DropFiles(names, QPoint(30, 40));
    ASSERT_EQ(set_.Count(), 3u);
    for (const auto& element : set_.Elements())
        EXPECT_EQ(element->rect, (Rect{30, 40, 130, 140}));
    EXPECT_EQ(editor_->Current(), set_.Elements().back().get());
    EXPECT_EQ(set_.Elements().back()->Data.View(), names[3].toStdString());
    EXPECT_FALSE(editor_->SelectionBox());
}

}  // namespace
}  // namespace stillwave
