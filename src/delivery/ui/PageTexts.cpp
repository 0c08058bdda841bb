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

std::uint32_t UnsignedDecimal(const QString& text)
{
    const QString trimmed = text.trimmed();
    std::uint64_t value = 0;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace stillwave
