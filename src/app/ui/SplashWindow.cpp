#include "app/ui/SplashWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace stillwave {

SplashWindow::SplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus),
      picture_(QStringLiteral(":/images/splash.png")),
      timer_(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(picture_.isNull() ? QSize(256, 256) : picture_.size());
    connect(timer_, &QTimer::timeout, this, &SplashWindow::OnTick);
}

void SplashWindow::ShowSplash(int displayTimeMs)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    keepOpen_ = true;
    timer_->start(displayTimeMs);
    show();
}

void SplashWindow::OnTick()
{
    if (!keepOpen_) {
        timer_->stop();
        Q_EMIT Finished();
        close();
        return;
    }
    if (timer_->interval() != kRecheckMs)
        timer_->start(kRecheckMs);
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!picture_.isNull())
        painter.drawPixmap(0, 0, picture_);
}

}  // namespace stillwave
