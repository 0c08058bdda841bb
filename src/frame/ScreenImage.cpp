#include "frame/ScreenImage.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace stillwave {
namespace {

// How long a worker waits for the user-interface thread to read the screen for it. Bounded so
// that a worker never hangs on a busy or closing UI thread (which may itself be waiting for the
// worker to stop); the worker then simply has no screen shot this time.
constexpr std::chrono::milliseconds kGrabWaitLimit{5000};

QImage GrabOnGuiThread()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry().translated(-screen->geometry().topLeft());
    const QPixmap grab = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (grab.isNull())
        return {};
    return grab.toImage().convertToFormat(QImage::Format_RGB32);
}

// Shared between the asking worker and the queued call, so either may finish first.
struct PendingGrab {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QImage image;
};

QImage GrabFromWorker(QCoreApplication* app)
{
    auto pending = std::make_shared<PendingGrab>();
    QMetaObject::invokeMethod(app, [pending] {
        QImage image = GrabOnGuiThread();
        std::lock_guard lock(pending->mutex);
        pending->image = std::move(image);
        pending->finished = true;
        pending->done.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_for(lock, kGrabWaitLimit, [&] { return pending->finished; }))
        return {};
    return std::move(pending->image);
}

}  // namespace

QImage GrabScreenClientArea()
{
    // A core program may run with a plain QCoreApplication; there is no screen then.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return {};
    // Screens may only be read on the user-interface thread.
    if (QThread::currentThread() != app->thread())
        return GrabFromWorker(app);
    return GrabOnGuiThread();
}

}  // namespace stillwave
