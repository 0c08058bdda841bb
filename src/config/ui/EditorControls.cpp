#include "config/ui/EditorControls.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSlider>

#include <algorithm>

namespace stillwave {

void ApplySliderRules(QSlider& slider, int endValue, std::function<void(int)> moved,
                      std::function<void(int)> committed)
{
    slider.setSingleStep(1);
    slider.setPageStep(10);
    slider.setTracking(true);
    QSlider* const s = &slider;
    // The action has placed the slider position but not yet the value: End is redirected here.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [s, endValue](int action) {
        if (action == QAbstractSlider::SliderToMaximum)
            s->setSliderPosition(endValue);
    });
    QObject::connect(s, &QAbstractSlider::valueChanged, s, [s, moved, committed](int value) {
        if (moved)
            moved(value);
        if (!s->isSliderDown() && committed)
            committed(value);
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [s, committed] {
        if (committed)
            committed(s->value());
    });
}

std::optional<QPoint> BesidePosition(const QRect& anchor, QSize frame, const QRect& screen)
{
    if (frame.width() > screen.width() || frame.height() > screen.height())
        return std::nullopt;
    const auto lineUp = [](int start, int length, int low, int high) {
        return std::clamp(start, low, high - length + 1);
    };
    const int y = lineUp(anchor.top(), frame.height(), screen.top(), screen.bottom());
    const int x = lineUp(anchor.left(), frame.width(), screen.left(), screen.right());
    if (anchor.right() + frame.width() <= screen.right())
        return QPoint(anchor.right() + 1, y);
    if (anchor.left() - frame.width() >= screen.left())
        return QPoint(anchor.left() - frame.width(), y);
    if (anchor.bottom() + frame.height() <= screen.bottom())
        return QPoint(x, anchor.bottom() + 1);
    if (anchor.top() - frame.height() >= screen.top())
        return QPoint(x, anchor.top() - frame.height());
    return std::nullopt;
}

void ShowEditorWindow(QWidget& window, bool restored)
{
    if (!restored) {
        window.adjustSize();
        const QWidget* parent = window.parentWidget();
        const bool overParent = parent && parent->isVisible();
        const QScreen* screen = overParent ? parent->screen() : QGuiApplication::primaryScreen();
        const QRect frame = window.frameGeometry();
        std::optional<QPoint> place;
        if (overParent && screen)
            place = BesidePosition(parent->window()->frameGeometry(), frame.size(),
                                   screen->availableGeometry());
        if (!place) {
            QRect area = overParent ? parent->frameGeometry()
                                    : screen ? screen->availableGeometry() : QRect();
            if (area.isValid()) {
                QRect centred = frame;
                centred.moveCenter(area.center());
                place = centred.topLeft();
            }
        }
        if (place)
            window.move(*place);
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace stillwave
