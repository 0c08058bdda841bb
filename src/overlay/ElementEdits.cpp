#include "overlay/ElementEdits.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace stillwave {
namespace {

constexpr DateStyle kDateStyles[] = {
    {"Sat, Dec 25, 2002", overlay_option::DATE_SHORT_NAMES, ",  "},
    {"Saturday, December 25, 2002", overlay_option::DATE_LONG_NAMES, ",  "},
    {"American (12-25-2002)", overlay_option::DATE_US_LONG_YEAR, "-"},
    {"American (12-25-02)", overlay_option::DATE_US_SHORT_YEAR, "-"},
    {"European (25-12-2002)", overlay_option::DATE_EU_LONG_YEAR, "-"},
    {"European (25-12-02)", overlay_option::DATE_EU_SHORT_YEAR, "-"},
    {"Internet (2002.12.25)", overlay_option::DATE_INTERNET, "."},
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::int64_t ReadDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int32_t BoundTo(std::int64_t value, std::int32_t low, std::int32_t high, bool* clamped)
{
    const std::int64_t bounded = std::clamp<std::int64_t>(value, low, high);
    if (clamped)
        *clamped = bounded != value;
    return static_cast<std::int32_t>(bounded);
}

std::uint32_t ReadTranslucency(std::string_view text, bool* clamped)
{
    // strtod wants a terminated text; it stops at the first character that cannot continue a
    // number and reads nothing as 0.
    const std::string terminated(text);
    const double hundredths = std::strtod(terminated.c_str(), nullptr) * 100.0;
    // A negative entry counts as above the top, and so do the infinities and NaN strtod accepts.
    const bool over = !(hundredths >= 0.0 && hundredths <= kMaxTranslucency);
    if (clamped)
        *clamped = over;
    return over ? kMaxTranslucency : static_cast<std::uint32_t>(hundredths);
}

std::string FormatTranslucency(std::uint32_t translucency)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", translucency / 100.0);
    return text;
}

std::string_view CutToField(std::string_view utf8)
{
    constexpr std::size_t kMax = TextField::kSize - 1;
    if (utf8.size() <= kMax)
        return utf8;
    std::size_t end = kMax;
    // Back off continuation bytes so the cut falls before the sequence they belong to.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.substr(0, end);
}

std::uint32_t ApplyCentringRules(std::uint32_t flags)
{
    if (flags & text_format::FLAG_MULTILINE_CENTER)
        return flags | text_format::DT_NOCLIP;
    return flags & ~text_format::FLAG_ESCAPEMENT_CENTER;
}

std::span<const DateStyle> DateStyles()
{
    return kDateStyles;
}

std::optional<std::size_t> DateStyleIndex(std::uint32_t f1)
{
    for (std::size_t i = 0; i < std::size(kDateStyles); ++i) {
        if (f1 & kDateStyles[i].bit)
            return i;
    }
    return std::nullopt;
}

void ApplyDateStyle(OverlayElement& element, const DateStyle& style)
{
    element.F1 = (element.F1 & ~overlay_option::DATE_STYLE_MASK) | style.bit;
    element.Extra.Set(style.separator);
}

bool IsPictureFileName(std::string_view name)
{
    static const QStringList kExtensions =
        QStringLiteral("bmp dib jpg jpeg png ico tif tiff tga pcx jp2 wmf emf").split(u' ');
    return kExtensions.contains(QFileInfo(ToQString(name)).suffix(), Qt::CaseInsensitive);
}

PictureFolder ListPictureFolder(std::string_view data, std::string_view programFolder)
{
    PictureFolder listing;
    const QFileInfo named(ToQString(data));
    QString fileName;
    if (data.empty()) {
        listing.folder = std::string(programFolder);
    } else if (named.isFile()) {
        listing.folder = named.absolutePath().toStdString();
        fileName = named.fileName();
    } else {
        listing.folder = std::string(data);
    }
    const QDir folder(ToQString(listing.folder));
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        if (!IsPictureFileName(entry.toStdString()))
            continue;
        if (!fileName.isEmpty() && entry.compare(fileName, Qt::CaseInsensitive) == 0)
            listing.selected = listing.files.size();
        listing.files.push_back(entry.toStdString());
    }
    return listing;
}

std::optional<std::string> DataForChosenPicture(std::string_view data, std::string_view choice)
{
    const QFileInfo named(ToQString(data));
    if (data.empty() || !named.exists())
        return std::nullopt;
    if (named.isDir())
        return JoinPath(std::string(data), std::string(choice));
    if (named.fileName().compare(ToQString(choice), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return JoinPath(named.absolutePath().toStdString(), std::string(choice));
}

}  // namespace stillwave
