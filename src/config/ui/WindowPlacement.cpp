#include "config/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "config/ConfigTree.h"
#include "config/Placement.h"
#include "config/ui/ScreenFit.h"

namespace stillwave {
namespace {

constexpr Qt::WindowStates kPlacementStates =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The rectangle the window returns to when it is restored. Qt keeps it for a maximized or full
// screen window; otherwise it is the current geometry (minimizing does not change it).
QRect NormalRect(const QWidget& window)
{
    const QRect normal = window.normalGeometry();
    return normal.isValid() ? normal : window.geometry();
}

WindowRect ToWindowRect(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect TargetGeometry(const QWidget& window, const WindowRect& stored, bool restoreSize,
                     bool restorePosition)
{
    QRect target = window.geometry();
    if (restoreSize)
        target.setSize(QSize(stored.right - stored.left, stored.bottom - stored.top));
    if (restorePosition)
        target.moveTopLeft(QPoint(stored.left, stored.top));
    return target;
}

Qt::WindowStates StoredState(const StoredPlacement& placement)
{
    if (placement.maximized)
        return Qt::WindowMaximized;
    if (placement.minimized)
        return Qt::WindowMinimized;
    return Qt::WindowNoState;
}

}  // namespace

bool SavePlacement(QWidget* window, ConfigTree& tree, std::string_view group,
                   std::string_view windowName)
{
    if (window == nullptr)
        return false;
    return StorePlacement(tree, group, windowName, ToWindowRect(NormalRect(*window)),
                          window->isMinimized(), window->isMaximized());
}

bool RestorePlacement(QWidget* window, const ConfigTree& tree, std::string_view group,
                      std::string_view windowName, bool restoreSize, bool restorePosition)
{
    if (window == nullptr || (!restoreSize && !restorePosition))
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return false;
    const QRect screenRect = screen->geometry();
    const std::optional<StoredPlacement> placement =
        LoadPlacement(tree, group, windowName, screenRect.width(), screenRect.height());
    if (!placement)
        return false;

    // The geometry must be set in the normal state, so that it becomes the rectangle the window
    // returns to when it is restored later.
    const Qt::WindowStates current = window->windowState() & ~Qt::WindowActive;
    if (current & kPlacementStates)
        window->setWindowState(current & ~kPlacementStates);
    window->setGeometry(TargetGeometry(*window, placement->rect, restoreSize, restorePosition));
    // Accepted on the primary screen's whole area, it may still reach under a panel, or past an
    // edge once its frame is added.
    KeepOnScreen(*window);
    const Qt::WindowStates others = window->windowState() & ~(kPlacementStates | Qt::WindowActive);
    window->setWindowState(others | StoredState(*placement));
    return true;
}

}  // namespace stillwave
