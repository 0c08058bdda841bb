#pragma once

#include "app/ui/CloseDialog.h"

#include <QObject>

#include <functional>

class QMainWindow;

namespace stillwave {

class CaptureController;
class ConfigTree;
class MainWindow;
class UserStore;

// What becomes of the main window when it is minimized and when it closes:
//  - minimized, it hides in the tray, unless "NoMinimizeToTray" is 1, the desktop has no tray or
//    a modal dialog is open (then it stays on the task bar, where it can be found again, and
//    comes back with the dialog); without motion detection the frame grabbing pauses until the
//    window comes back;
//  - closed, it asks "Close Application" or does what "OnCloseAction" says (1 minimize, other
//    values exit), unless an exit command set the exiting flag; a close that goes ahead stores
//    the video format, removes the tray icon and saves the bar layout and the placement.
class WindowLifecycle : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> trayAvailable;  // QSystemTrayIcon::isSystemTrayAvailable
        std::function<CloseAnswer(QWidget* parent, bool trayAvailable)> askClose;  // the dialog
    };

    // Everything passed in must outlive this object; empty hooks take the program's own.
    WindowLifecycle(MainWindow& window, ConfigTree& tree, UserStore& store,
                    CaptureController& capture, Hooks hooks = {});
    ~WindowLifecycle() override;  // the window closes without questions from then on

    // The window's placement under "Positions" / "MainWindow".
    void SavePlacement();
    bool PreviewSuspended() const { return previewSuspended_; }

private:
    bool OnClose();
    void OnMinimizedChanged(bool minimized);
    bool TrayAvailable() const;

    MainWindow& window_;
    ConfigTree& tree_;
    UserStore& store_;
    CaptureController& capture_;
    Hooks hooks_;
    bool previewSuspended_ = false;
};

// The tool bars' layout, kept in the per-user store under "ToolbarPositions".
void SaveBarLayout(const QMainWindow& window, UserStore& store);
void RestoreBarLayout(QMainWindow& window, const UserStore& store);

}  // namespace stillwave
