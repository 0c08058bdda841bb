#pragma once

#include <QRect>

namespace stillwave {

// Where the event log window's controls go for a client area of width × height: the details box
// and the buttons share the upper half, the list takes the lower half above the check box.
struct EventLogLayout {
    QRect details;
    QRect clear;
    QRect save;
    QRect icon;
    bool iconVisible = false;  // hidden when it would be less than a 32-pixel icon high
    QRect list;
    QRect popup;
    int messagesColumnWidth = 0;
    int timeColumnWidth = 0;
};

EventLogLayout LayOutEventLog(int width, int height, int scrollBarWidth);

}  // namespace stillwave
