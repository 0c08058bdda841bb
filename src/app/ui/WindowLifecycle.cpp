#include "app/ui/WindowLifecycle.h"

#include "app/ui/MainWindow.h"
#include "capture/CaptureController.h"
#include "config/Placement.h"
#include "config/Settings.h"
#include "config/ui/WindowPlacement.h"
#include "platform/UserStore.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>

namespace stillwave {
namespace {

constexpr char kBarLayoutKey[] = "State";
constexpr int kBarLayoutVersion = 1;

constexpr std::uint32_t kCloseAsks = 0;
constexpr std::uint32_t kCloseMinimizes = 1;
constexpr std::uint32_t kCloseExits = 2;

}  // namespace

WindowLifecycle::WindowLifecycle(MainWindow& window, ConfigTree& tree, UserStore& store,
                                 CaptureController& capture, Hooks hooks)
    : window_(window), tree_(tree), store_(store), capture_(capture), hooks_(std::move(hooks))
{
    if (!hooks_.trayAvailable)
        hooks_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!hooks_.askClose)
        hooks_.askClose = &CloseDialog::Ask;
    window_.SetCloseGate([this] { return OnClose(); });
    connect(&window_, &MainWindow::MinimizedChanged, this, &WindowLifecycle::OnMinimizedChanged);
}

WindowLifecycle::~WindowLifecycle()
{
    window_.SetCloseGate({});
}

bool WindowLifecycle::TrayAvailable() const
{
    return hooks_.trayAvailable();
}

void WindowLifecycle::SavePlacement()
{
    stillwave::SavePlacement(&window_, tree_, kPositionsGroup, kMainWindowPlacement);
}

bool WindowLifecycle::OnClose()
{
    if (!window_.IsExiting()) {
        Settings settings(tree_);
        const std::uint32_t action = settings.Number(SettingId::OnCloseAction);
        if (action == kCloseAsks) {
            const CloseAnswer answer = hooks_.askClose(&window_, TrayAvailable());
            if (answer.choice == CloseChoice::Cancel)
                return false;
            const bool minimize = answer.choice == CloseChoice::MinimizeToTray;
            if (answer.dontAskAgain)
                settings.SetNumber(SettingId::OnCloseAction, minimize ? kCloseMinimizes : kCloseExits);
            if (minimize) {
                window_.showMinimized();
                return false;
            }
        } else if (action == kCloseMinimizes) {
            window_.showMinimized();
            return false;
        }
    }
    capture_.StoreVideoFormat();
    window_.Tray()->hide();
    SaveBarLayout(window_, store_);
    SavePlacement();
    return true;
}

void WindowLifecycle::OnMinimizedChanged(bool minimized)
{
    if (!minimized) {
        if (previewSuspended_) {
            previewSuspended_ = false;
            capture_.SetPreviewMode(capture_.PreviewMode());
        }
        return;
    }
    const SettingsReader settings(tree_);
    if (TrayAvailable() && !settings.Switch(SettingId::NoMinimizeToTray)) {
        // Hidden once the minimize itself is done; a window restored meanwhile stays. Not while
        // a modal dialog is open: the tray icon takes no clicks then, and the window manager,
        // which minimizes and restores a dialog together with its window, cannot bring back a
        // hidden one, so the dialog would come back without the window and its picture.
        QPointer<MainWindow> window(&window_);
        QMetaObject::invokeMethod(
            &window_,
            [window] {
                if (window && window->isMinimized() && !QApplication::activeModalWidget())
                    window->hide();
            },
            Qt::QueuedConnection);
    }
    // Motion detection needs every frame; without it nobody looks at a minimized picture.
    if (!settings.MotionDetectionKeepsGrabbing()) {
        capture_.StopGrabbing();
        previewSuspended_ = true;
    }
}

void SaveBarLayout(const QMainWindow& window, UserStore& store)
{
    store.SetBytes(kToolbarPositionsSection, kBarLayoutKey, window.saveState(kBarLayoutVersion));
}

void RestoreBarLayout(QMainWindow& window, const UserStore& store)
{
    const QByteArray layout = store.GetBytes(kToolbarPositionsSection, kBarLayoutKey);
    if (!layout.isEmpty())
        window.restoreState(layout, kBarLayoutVersion);
}

}  // namespace stillwave
