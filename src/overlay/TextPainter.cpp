#include "overlay/TextPainter.h"

#include "frame/FrameSurface.h"
#include "overlay/OverlayFont.h"
#include "overlay/OverlayPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace stillwave {
namespace {

using namespace text_format;

// Far beyond any surface, yet small enough for Qt's own arithmetic.
constexpr std::int64_t kLimit = 1 << 24;

int Held(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -kLimit, kLimit));
}

std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

QRect ToQRect(const Rect& box)
{
    const int left = Held(box.left);
    const int top = Held(box.top);
    return QRect(left, top, std::max(0, Held(box.right) - left),
                 std::max(0, Held(box.bottom) - top));
}

// The format bits as Qt's text layout understands them. This is the only place they are read.
struct QtTextLayout {
    int flags = 0;
    bool clip = true;
    Qt::TextElideMode elide = Qt::ElideNone;
    bool rightToLeft = false;
};

QtTextLayout MapFormat(std::uint32_t format)
{
    QtTextLayout layout;
    // Alignment stays physical whatever the reading order; centre wins over right, as ever.
    int flags = Qt::AlignAbsolute;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter
             : (format & DT_RIGHT) ? Qt::AlignRight
                                   : Qt::AlignLeft;
    // Vertical placement applies to a single line only; several lines start at the top.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    // DT_EXTERNALLEADING needs nothing: Qt's line spacing always includes the leading.
    // DT_EDITCONTROL, DT_TABSTOP and DT_CALCRECT have no part in drawing here.
    // Clipping is done here, to the unrotated box, so Qt is told never to clip.
    flags |= Qt::TextDontClip;
    layout.flags = flags;
    layout.clip = !(format & DT_NOCLIP);
    if (format & DT_END_ELLIPSIS)
        layout.elide = Qt::ElideRight;
    else if (format & DT_PATH_ELLIPSIS)
        layout.elide = Qt::ElideMiddle;
    layout.rightToLeft = (format & DT_RTLREADING) != 0;
    return layout;
}

// CR LF and a lone CR end a line like LF.
QString NormalizeBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Lines that do not fit the width end in (or lose their middle to) an ellipsis. Word-broken text
// is left whole: its lines are made to fit already.
QString Elided(const QString& text, const QtTextLayout& layout, const QFontMetrics& metrics,
               int width)
{
    if (layout.elide == Qt::ElideNone || (layout.flags & Qt::TextWordWrap))
        return text;
    const int mnemonic = layout.flags & Qt::TextShowMnemonic;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (layout.flags & Qt::TextSingleLine)
        lines = QStringList{lines.join(QLatin1Char(' '))};
    for (QString& line : lines)
        line = metrics.elidedText(line, layout.elide, width, mnemonic);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

bool TextPainter::SetFont(const FontRecord& record)
{
    if (record.FaceName().empty()) {
        font_.reset();
        escapement_ = 0;
        return true;
    }
    std::optional<QFont> font = FontFromRecord(record);
    if (!font)
        return false;
    font_ = std::move(font);
    escapement_ = record.escapement;
    return true;
}

void TextPainter::SetMargins(int horizontal, int vertical)
{
    marginX_ = horizontal;
    marginY_ = vertical;
}

void TextPainter::EscapementShift(std::int64_t width, std::int64_t height,
                                  std::int32_t escapement, std::int64_t& dx, std::int64_t& dy)
{
    // Single precision, as the placement has always been computed.
    const float theta = static_cast<float>(escapement % 3600) * 0.0017453278f;
    const double c = std::cos(static_cast<double>(theta));
    const double s = std::sin(static_cast<double>(theta));
    const std::int64_t hw = width >> 1;
    const std::int64_t hh = height >> 1;
    const auto t = [](double value) { return static_cast<std::int64_t>(value); };
    dx = hw - t(c * static_cast<double>(hw)) - t(s * static_cast<double>(hh));
    dy = hh - t(c * static_cast<double>(hh)) + t(s * static_cast<double>(hw));
}

Rect TextPainter::Inner(const Rect& box) const
{
    return Rect{Clamp32(std::int64_t{box.left} + marginX_),
                Clamp32(std::int64_t{box.top} + marginY_),
                Clamp32(std::int64_t{box.right} - marginX_),
                Clamp32(std::int64_t{box.bottom} - marginY_)};
}

void TextPainter::Prepare(QPainter& painter) const
{
    if (font_)
        painter.setFont(*font_);
    if (color_ != kNoColor)
        painter.setPen(ColorFromBgr(static_cast<std::uint32_t>(color_)));
}

void TextPainter::MeasureWith(QPainter& painter, const QString& text, std::uint32_t format,
                              Rect& box) const
{
    box = Inner(box);
    const QtTextLayout layout = MapFormat(format);
    const QRect area = ToQRect(box);
    const QString shown = Elided(text, layout, painter.fontMetrics(), area.width());
    const QRect bound = painter.boundingRect(area, layout.flags, shown);
    box.right = Clamp32(std::int64_t{box.left} + bound.width());
    box.bottom = Clamp32(std::int64_t{box.top} + bound.height());
}

void TextPainter::DrawWith(QPainter& painter, const QString& text, std::uint32_t format,
                           const Rect& box) const
{
    const QtTextLayout layout = MapFormat(format);
    const QRect area = ToQRect(box);
    const QString shown = Elided(text, layout, painter.fontMetrics(), area.width());
    painter.save();
    painter.setLayoutDirection(layout.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (layout.clip)
        painter.setClipRect(area, Qt::IntersectClip);
    const std::int32_t escapement = Escapement();
    if (escapement != 0) {
        // The whole block turns about the top-left corner of where it lies unrotated.
        const QPoint corner = painter.boundingRect(area, layout.flags, shown).topLeft();
        painter.translate(corner);
        painter.rotate(-static_cast<double>(escapement) / 10.0);
        painter.translate(-corner);
    }
    painter.drawText(area, layout.flags, shown);
    painter.restore();
}

bool TextPainter::Draw(FrameSurface& surface, std::string_view text, const Rect& box) const
{
    if (!surface.IsValid())
        return false;
    QPainter painter(&surface.Image());
    if (!painter.isActive())
        return false;
    Prepare(painter);
    const QString qtext = NormalizeBreaks(TextToQString(text));
    const Rect inner = Inner(box);
    if (!(format_ & FLAG_MULTILINE_CENTER)) {
        DrawWith(painter, qtext, format_ & kFormatMask, inner);
        return true;
    }

    const std::uint32_t format = format_ & kFormatMask & ~(DT_VCENTER | DT_BOTTOM);
    Rect measured = inner;
    MeasureWith(painter, qtext, format, measured);
    const std::int64_t width = measured.Width() + 2;
    const std::int64_t height = measured.Height() + 2;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    if ((format_ & FLAG_ESCAPEMENT_CENTER) && Escapement() > 0)
        EscapementShift(width, height, Escapement(), dx, dy);
    const std::int64_t left = box.left + ((box.Width() - width) >> 1) + dx;
    const std::int64_t top = box.top + ((box.Height() - height) >> 1) + dy;
    const Rect place{Held(left), Held(top), Held(left + width), Held(top + height)};
    DrawWith(painter, qtext, format, place);
    return true;
}

bool TextPainter::Measure(FrameSurface& surface, std::string_view text, Rect& box) const
{
    if (!surface.IsValid())
        return false;
    QPainter painter(&surface.Image());
    if (!painter.isActive())
        return false;
    Prepare(painter);
    std::uint32_t format = format_ & kFormatMask;
    if (format_ & FLAG_MULTILINE_CENTER)
        format &= ~(DT_VCENTER | DT_BOTTOM);
    MeasureWith(painter, NormalizeBreaks(TextToQString(text)), format, box);
    return true;
}

}  // namespace stillwave
