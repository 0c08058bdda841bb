#include "config/ui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace stillwave {
namespace {

constexpr Qt::WindowStates kLeftToTheSystem =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

QMargins FrameMargins(const QWidget& window)
{
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// The window system has framed the window. One that shows it without a frame (no window
// manager) never says so; the keeper below then gives up after its looks.
bool FrameKnown(const QWidget& window)
{
    return window.isVisible() && !FrameMargins(window).isNull();
}

const QScreen* ScreenFor(const QWidget& window, const QRect& outer)
{
    if (const QScreen* under = QGuiApplication::screenAt(outer.center()))
        return under;
    if (const QScreen* own = window.screen())
        return own;
    return QGuiApplication::primaryScreen();
}

// Moves the window back inside its screen until the window system has told its frame. Under
// X11 the frame comes a moment after the window is mapped and no event says so (a window
// manager that keeps the client where it was asked to be moves nothing): the keeper looks a few
// times a second for a short while after the window was shown, then gives up.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget& window) : QObject(&window), window_(window)
    {
        setObjectName(QStringLiteral("screenKeeper"));
        window_.installEventFilter(this);
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, [this] {
            Keep();
            if (--pollsLeft_ <= 0)
                deleteLater();
        });
        if (window_.isVisible())
            StartPolling();
    }

    void Keep()
    {
        if (keeping_ || !window_.isVisible() || (window_.windowState() & kLeftToTheSystem))
            return;
        keeping_ = true;
        const QRect client = window_.geometry();
        const QRect kept = KeptOnScreen(window_, client);
        if (kept != client)
            window_.setGeometry(kept);
        keeping_ = false;
        if (FrameKnown(window_))
            deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            StartPolling();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            Keep();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kPollMs = 50;
    static constexpr int kPolls = 60;  // three seconds

    void StartPolling()
    {
        pollsLeft_ = kPolls;
        poll_.start();
    }

    QWidget& window_;
    QTimer poll_;
    int pollsLeft_ = 0;
    bool keeping_ = false;
};

}  // namespace

QRect KeptInside(const QRect& outer, const QRect& area)
{
    QRect kept(outer.topLeft(), outer.size().boundedTo(area.size()));
    if (kept.right() > area.right())
        kept.moveRight(area.right());
    if (kept.bottom() > area.bottom())
        kept.moveBottom(area.bottom());
    if (kept.left() < area.left())
        kept.moveLeft(area.left());
    if (kept.top() < area.top())
        kept.moveTop(area.top());
    return kept;
}

QRect KeptOnScreen(const QWidget& window, const QRect& client)
{
    const QMargins frame = window.isVisible() ? FrameMargins(window) : QMargins();
    const QRect outer = client.marginsAdded(frame);
    const QScreen* screen = ScreenFor(window, outer);
    if (!screen)
        return client;
    return KeptInside(outer, screen->availableGeometry()).marginsRemoved(frame);
}

void KeepOnScreen(QWidget& window)
{
    if (!window.isWindow())
        return;
    auto* keeper = static_cast<ScreenKeeper*>(window.findChild<QObject*>(
        QStringLiteral("screenKeeper"), Qt::FindDirectChildrenOnly));
    if (!keeper && !FrameKnown(window))
        keeper = new ScreenKeeper(window);
    if (keeper) {
        keeper->Keep();
        return;
    }
    if (window.windowState() & kLeftToTheSystem)
        return;
    const QRect kept = KeptOnScreen(window, window.geometry());
    if (kept != window.geometry())
        window.setGeometry(kept);
}

}  // namespace stillwave
