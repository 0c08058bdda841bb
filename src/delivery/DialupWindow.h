#pragma once

#include <functional>
#include <string>

namespace stillwave {

// What the dial-up worker needs of its "Connecting..." window. The worker calls these on its
// own thread; an implementation hands each call on to the user-interface thread and returns
// without waiting for it, so a worker never waits for a window.
class DialupWindow {
public:
    virtual ~DialupWindow() = default;

    // Replaces any window of an earlier attempt with a new, hidden one showing "Initializing...".
    // Its Cancel button calls `cancel` on the user-interface thread; without one, Cancel closes
    // the window.
    virtual void Open(std::function<void()> cancel) = 0;
    // Places the window and shows it.
    virtual void Show() = 0;
    // The text shown in the window; ignored when there is no window.
    virtual void ShowText(const std::string& text) = 0;
    // Destroys the window, if there is one.
    virtual void Close() = 0;
};

}  // namespace stillwave
