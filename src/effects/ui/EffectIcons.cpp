#include "effects/ui/EffectIcons.h"

#include <QConicalGradient>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <iterator>
#include <numbers>

namespace stillwave {
namespace {

// The tool bar's palette: blue lines, amber accents, light fills.
const QColor kBlue(0x28, 0x74, 0xD0);
const QColor kAmber(0xE8, 0x87, 0x1E);
const QColor kLightAmber(0xFF, 0xE3, 0xC2);
const QColor kLightBlue(0xD6, 0xE6, 0xF8);
const QColor kInk(0x33, 0x33, 0x33);

QPen Line(const QColor& color, qreal width = 1.5)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A small picture frame, the canvas most effect icons draw on.
void Canvas(QPainter& p, const QRectF& box = QRectF(2.5, 2.5, 11, 11))
{
    p.setPen(Line(kBlue, 1.2));
    p.setBrush(kLightBlue);
    p.drawRect(box);
}

void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& fill)
{
    const QPointF points[] = {a, b, c};
    p.setPen(Line(kBlue, 1.2));
    p.setBrush(fill);
    p.drawPolygon(points, 3);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(Line(color, 1.5));
    p.drawLine(from, to);
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal head = 3.0;
    for (const qreal turn : {2.5, -2.5})
        p.drawLine(to, to + QPointF(head * std::cos(angle + turn), head * std::sin(angle + turn)));
}

void DrawCategory(QPainter& p)
{
    // A folder.
    QPainterPath folder;
    folder.moveTo(1.5, 4.0);
    folder.lineTo(6.0, 4.0);
    folder.lineTo(7.5, 5.5);
    folder.lineTo(14.5, 5.5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.setPen(Line(kAmber, 1.2));
    p.setBrush(kLightAmber);
    p.drawPath(folder);
}

void DrawMirror(QPainter& p)
{
    Triangle(p, {7, 3}, {7, 13}, {2, 13}, kLightBlue);
    Triangle(p, {9, 3}, {9, 13}, {14, 13}, kAmber);
}

void DrawFlip(QPainter& p)
{
    Triangle(p, {3, 7}, {13, 7}, {3, 2}, kLightBlue);
    Triangle(p, {3, 9}, {13, 9}, {3, 14}, kAmber);
}

void DrawGrayscale(QPainter& p)
{
    Canvas(p);
    for (int band = 0; band < 4; ++band) {
        const int grey = 40 + band * 60;
        p.fillRect(QRectF(3.2 + band * 2.4, 3.2, 2.4, 9.6), QColor(grey, grey, grey));
    }
}

void DrawRotate(QPainter& p)
{
    p.setPen(Line(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
    p.setPen(Line(kBlue, 1.6));
    p.drawLine(QPointF(8, 3), QPointF(10.5, 1.2));
    p.drawLine(QPointF(8, 3), QPointF(10.5, 5.0));
}

void DrawNegative(QPainter& p)
{
    p.setPen(Line(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setBrush(kInk);
    p.drawPie(QRectF(2.5, 2.5, 11, 11), 90 * 16, 180 * 16);
}

void DrawResample(QPainter& p)
{
    Canvas(p, QRectF(1.5, 5.5, 8, 8));
    p.setPen(Line(kBlue, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 13, 12));
    Arrow(p, {6, 10}, {13, 3}, kAmber);
}

void DrawDither(QPainter& p)
{
    Canvas(p);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if ((x + y) % 2 == 0 || (x > 2 && y > 2))
                p.fillRect(QRectF(3.2 + x * 2, 3.2 + y * 2, 1.6, 1.6), kInk);
}

void DrawCrop(QPainter& p)
{
    p.setPen(Line(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
    p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
    p.fillRect(QRectF(5, 5, 6, 6), kLightAmber);
}

void DrawNoise(QPainter& p)
{
    Canvas(p);
    // Fixed speckles: the icon looks the same every time.
    static constexpr int kDots[][2] = {{4, 4}, {8, 3}, {11, 5}, {5, 8}, {9, 7},
                                       {12, 10}, {3, 11}, {7, 11}, {10, 12}, {6, 5}};
    for (const auto& dot : kDots)
        p.fillRect(QRectF(dot[0], dot[1], 1.4, 1.4), kAmber);
}

void DrawMedian(QPainter& p)
{
    p.setPen(Line(kBlue, 1.0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            p.setBrush(x == 1 && y == 1 ? kAmber : kLightBlue);
            p.drawRect(QRectF(2 + x * 4, 2 + y * 4, 4, 4));
        }
}

void DrawGamma(QPainter& p)
{
    Canvas(p, QRectF(1.5, 1.5, 13, 13));
    QPainterPath curve;
    curve.moveTo(2.5, 13.5);
    curve.cubicTo(QPointF(3.5, 5.0), QPointF(7.0, 2.5), QPointF(13.5, 2.5));
    p.setPen(Line(kAmber, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

void DrawShift(QPainter& p)
{
    const QColor bars[] = {QColor(0xD0, 0x30, 0x30), QColor(0x30, 0xA0, 0x40), kBlue};
    const qreal heights[] = {7, 10, 5};
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRectF(2 + i * 4.5, 15 - heights[i], 3.5, heights[i]), bars[i]);
    Arrow(p, {13.5, 7}, {13.5, 1.5}, kAmber);
}

void DrawThreshold(QPainter& p)
{
    Canvas(p);
    QLinearGradient ramp(QPointF(3, 0), QPointF(13, 0));
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    p.fillRect(QRectF(3.2, 3.2, 9.6, 4.6), ramp);
    p.fillRect(QRectF(3.2, 8.2, 4.8, 4.6), Qt::black);
    p.fillRect(QRectF(8.0, 8.2, 4.8, 4.6), Qt::white);
}

void DrawColorize(QPainter& p)
{
    QConicalGradient wheel(QPointF(8, 8), 0);
    const QColor hues[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta};
    for (int i = 0; i < 6; ++i)
        wheel.setColorAt(i / 6.0, hues[i]);
    wheel.setColorAt(1.0, Qt::red);
    p.setPen(Line(kInk, 0.8));
    p.setBrush(wheel);
    p.drawEllipse(QRectF(2, 2, 12, 12));
}

void DrawLighten(QPainter& p)
{
    p.setPen(Line(kAmber, 1.4));
    for (int ray = 0; ray < 8; ++ray) {
        const qreal angle = ray * std::numbers::pi / 4;
        p.drawLine(QPointF(8 + 4.5 * std::cos(angle), 8 + 4.5 * std::sin(angle)),
                   QPointF(8 + 6.8 * std::cos(angle), 8 + 6.8 * std::sin(angle)));
    }
    p.setBrush(kLightAmber);
    p.drawEllipse(QPointF(8, 8), 3.2, 3.2);
}

// Erode and Dilate: a shape with arrows pointing in or out.
void DrawMorphology(QPainter& p, bool grow)
{
    p.setPen(Line(kBlue, 1.2));
    p.setBrush(kLightBlue);
    const qreal side = grow ? 4.0 : 6.0;
    p.drawRect(QRectF(8 - side / 2, 8 - side / 2, side, side));
    const QPointF corners[] = {{1.5, 1.5}, {14.5, 1.5}, {1.5, 14.5}, {14.5, 14.5}};
    for (const QPointF& corner : corners) {
        const QPointF inner = QPointF(8, 8) + (corner - QPointF(8, 8)) * 0.45;
        if (grow)
            Arrow(p, inner, corner, kAmber);
        else
            Arrow(p, corner, inner, kAmber);
    }
}

using Drawing = void (*)(QPainter&);

// Index 0 and then the effect types in order; a new effect type adds its drawing at the end.
constexpr Drawing kDrawings[] = {
    DrawCategory,
    DrawMirror,
    DrawFlip,
    DrawGrayscale,
    DrawRotate,
    DrawNegative,
    DrawResample,
    DrawDither,
    DrawCrop,
    DrawNoise,
    DrawMedian,
    DrawGamma,
    DrawShift,
    DrawThreshold,
    DrawColorize,
    DrawLighten,
    [](QPainter& p) { DrawMorphology(p, false); },
    [](QPainter& p) { DrawMorphology(p, true); },
};
static_assert(std::size(kDrawings) == kLastEffectType + 1, "one icon per effect type");

QPixmap Render(Drawing drawing, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);  // every drawing is made on a 16-unit square
    drawing(painter);
    painter.end();
    return QPixmap::fromImage(image);
}

}  // namespace

QIcon EffectIcon(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kDrawings)))
        return QIcon();
    QIcon icon;
    for (const int size : {16, 32})
        icon.addPixmap(Render(kDrawings[index], size));
    return icon;
}

}  // namespace stillwave
