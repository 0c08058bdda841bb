/*
 * Turns stored setting bytes into edit-box text and typed text into unsigned numbers that stop at
 * their largest value instead of wrapping.
 */
#include "delivery/ui/PageTexts.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "net/MimeText.h"

#include <limits>

namespace stillwave {

QString SettingText(const ConfigTree& tree, SettingId id, bool wholeText)
{
    std::string bytes;
    if (wholeText)
        tree.GetString(kSettingsGroup, SettingsReader::Key(id), bytes,
                       std::numeric_limits<std::size_t>::max());
    else
        bytes = SettingsReader(tree).Text(id);
    return QString::fromStdString(TextAsUtf8(bytes));
}

std::uint64_t UnsignedDecimal64(const QString& text)
{
    const QString trimmed = text.trimmed();
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const QChar c : trimmed) {
        // Stops at the first other character: "12px" gives 12, "-5" gives 0.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const auto digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        // Tested before multiplying, so the next step cannot wrap: 1844674407370955161 still takes
        // a final 5, but a 6 returns kMost.
        if (value > (kMost - digit) / 10)
            return kMost;
        value = value * 10 + digit;
    }
    return value;
}

std::uint32_t UnsignedDecimal(const QString& text)
{
    const std::uint64_t value = UnsignedDecimal64(text);
    // A bare cast would turn 4294967296 into 0; this gives 4294967295.
    return value > std::numeric_limits<std::uint32_t>::max()
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(value);
}

}  // namespace stillwave
