#pragma once

#include <QWidget>

class QTimer;

namespace stillwave {

// The start-up picture: a borderless window above all others that never takes the focus. It
// stays at least its display time; after that it closes at the first timer tick once nobody
// asks to keep it open (the keep-open flag), checking once a second.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDisplayTimeMs = 2000;
    static constexpr int kRecheckMs = 1000;

    SplashWindow();

    // Shows the window centred on the desktop, sets the keep-open flag and starts the timer.
    void ShowSplash(int displayTimeMs = kDisplayTimeMs);
    void SetKeepOpen(bool keepOpen) { keepOpen_ = keepOpen; }

Q_SIGNALS:
    void Finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTick();

    QPixmap picture_;
    QTimer* timer_;
    bool keepOpen_ = false;
};

}  // namespace stillwave
