#include "overlay/OverlayFont.h"

#include "overlay/ElementEdits.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace stillwave {
namespace {

// Larger than any surface can show; a stored record beyond it is taken as damaged.
constexpr std::int64_t kMaxPixelSize = 32767;

QFont::StyleHint HintForFamily(std::uint8_t pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return QFont::Serif;       // roman
    case 0x20: return QFont::SansSerif;   // swiss
    case 0x30: return QFont::Monospace;   // modern
    case 0x40: return QFont::Cursive;     // script
    case 0x50: return QFont::Decorative;  // decorative
    default: return QFont::AnyStyle;
    }
}

QFont::StyleStrategy StrategyForQuality(std::uint8_t quality)
{
    switch (quality) {
    case 3: return QFont::NoAntialias;      // non-antialiased quality
    case 4: return QFont::PreferAntialias;  // antialiased quality
    default: return QFont::PreferDefault;
    }
}

// A cell height (ascent + descent) turned into Qt's pixel size, which is the em height.
int PixelSizeForCell(QFont font, std::int64_t cellHeight)
{
    font.setPixelSize(static_cast<int>(cellHeight));
    const QFontMetricsF metrics(font);
    const double cell = metrics.ascent() + metrics.descent();
    if (cell <= 0)
        return static_cast<int>(cellHeight);
    const double size = static_cast<double>(cellHeight) * static_cast<double>(cellHeight) / cell;
    return static_cast<int>(std::clamp(std::lround(size), 1L, kMaxPixelSize));
}

}  // namespace

std::optional<QFont> FontFromRecord(const FontRecord& record)
{
    const std::string_view face = record.FaceName();
    if (face.empty())
        return std::nullopt;
    const std::int64_t height = record.height;
    if (std::llabs(height) > kMaxPixelSize)
        return std::nullopt;

    QFont font(TextToQString(face));
    font.setStyleHint(HintForFamily(record.pitchAndFamily), StrategyForQuality(record.quality));
    if (height < 0)
        font.setPixelSize(static_cast<int>(-height));
    else if (height > 0)
        font.setPixelSize(PixelSizeForCell(font, height));
    else
        font.setPixelSize(kDefaultPixelSize);

    const int weight = record.weight <= 0 ? 400 : std::min(record.weight, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(record.italic != 0);
    font.setUnderline(record.underline != 0);
    font.setStrikeOut(record.strikeOut != 0);

    const std::int64_t width = std::llabs(std::int64_t{record.width});
    if (width > 0) {
        const double natural = QFontMetricsF(font).averageCharWidth();
        if (natural > 0) {
            const long stretch = std::lround(100.0 * static_cast<double>(width) / natural);
            font.setStretch(static_cast<int>(std::clamp(stretch, 1L, 4000L)));
        }
    }
    return font;
}

FontRecord RecordFromFont(const QFont& font)
{
    FontRecord record;
    const int pixels = QFontInfo(font).pixelSize();
    record.height = -std::clamp(pixels, 1, static_cast<int>(kMaxFontSize));
    record.weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    record.italic = font.italic() ? 1 : 0;
    record.underline = font.underline() ? 1 : 0;
    record.strikeOut = font.strikeOut() ? 1 : 0;
    record.SetFaceName(font.family().toUtf8().toStdString());
    return record;
}

QString TextToQString(std::string_view text)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return decoded;
}

}  // namespace stillwave
