#include "log/ui/EventLogLayout.h"

#include <algorithm>

namespace stillwave {
namespace {

// A rectangle from its top-left corner and size, with negative sizes (a window made very small)
// shrunk to nothing.
QRect Box(int left, int top, int width, int height)
{
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

}  // namespace

EventLogLayout LayOutEventLog(int width, int height, int scrollBarWidth)
{
    constexpr int kButtonX = 70;  // buttons and icon sit this far left of the right edge
    constexpr int kButtonWidth = 65;
    constexpr int kSaveTop = 32;
    constexpr int kMinIconHeight = 32;

    EventLogLayout layout;
    const int upperBottom = height / 2 - 22;  // nothing of the upper half reaches below this
    layout.details = Box(5, 5, width - 85, upperBottom - 5);
    layout.clear = Box(width - kButtonX, 5, kButtonWidth, std::min(25, upperBottom - 5));
    layout.save =
        Box(width - kButtonX, kSaveTop, kButtonWidth, std::min(25, upperBottom - kSaveTop));
    const int iconTop = layout.save.top() + layout.save.height() + 2;
    layout.icon = Box(width - kButtonX, iconTop, kButtonWidth, std::min(40, upperBottom - iconTop));
    layout.iconVisible = layout.icon.height() >= kMinIconHeight;

    const int listTop = height / 2 - 20;
    layout.list = Box(5, listTop, width - 10, height - 25 - listTop);
    layout.popup = Box(10, height - 20, width - 15, 15);
    layout.messagesColumnWidth = std::max(0, (width - 10) / 2);
    layout.timeColumnWidth = std::max(0, (width - 10) / 2 - scrollBarWidth - 5);
    return layout;
}

}  // namespace stillwave
