#include "frame/ScreenImage.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace stillwave {
namespace {

// How long a worker waits for the user-interface thread to read the screen for it. The wait is
// what keeps this blocking call from ever deadlocking: the user-interface thread may be busy, or
// waiting for this very worker to stop, and then the worker gives up after this long and simply
// has no screen shot this time.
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

// One worker's request; its fields are touched only under the queue's lock.
struct GrabRequest {
    bool finished = false;
    QImage image;
};

// The requests of workers waiting for the user-interface thread. Everything a request carries
// passes between the threads through this lock: the queued call itself carries nothing, since
// ThreadSanitizer cannot see the hand-over inside Qt's event queue. Never destroyed, so a worker
// still waiting while the program ends never touches a destroyed lock.
struct GrabQueue {
    std::mutex mutex;
    std::condition_variable served;
    std::vector<std::shared_ptr<GrabRequest>> waiting;
};

GrabQueue& Queue()
{
    static GrabQueue* const queue = new GrabQueue;
    return *queue;
}

// On the user-interface thread: one screen read answers every request waiting now. A queued
// call that finds nothing (an earlier one served its request, or its worker gave up) does nothing.
void ServeWaitingGrabs()
{
    GrabQueue& queue = Queue();
    {
        std::lock_guard lock(queue.mutex);
        if (queue.waiting.empty())
            return;
    }
    const QImage image = GrabOnGuiThread();
    std::lock_guard lock(queue.mutex);
    for (const std::shared_ptr<GrabRequest>& request : queue.waiting) {
        request->image = image;
        request->finished = true;
    }
    queue.waiting.clear();
    queue.served.notify_all();
}

QImage GrabFromWorker(QCoreApplication* app)
{
    GrabQueue& queue = Queue();
    const auto request = std::make_shared<GrabRequest>();
    std::unique_lock lock(queue.mutex);
    queue.waiting.push_back(request);
    // Posted under the lock after the request is queued, so the call that runs for it finds it;
    // and since that call takes the lock first, even the call object made here is seen as
    // handed over before the user-interface thread uses it.
    QMetaObject::invokeMethod(app, [] { ServeWaitingGrabs(); }, Qt::QueuedConnection);
    if (!queue.served.wait_for(lock, kGrabWaitLimit, [&] { return request->finished; })) {
        // Given up: withdrawn, so the user-interface thread does not read the screen for nobody.
        std::erase(queue.waiting, request);
        return {};
    }
    return std::move(request->image);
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
