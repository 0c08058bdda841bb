#include "config/ui/EditorControls.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSlider>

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

void ShowEditorWindow(QWidget& window, bool restored)
{
    if (!restored) {
        window.adjustSize();
        QRect area;
        if (const QWidget* parent = window.parentWidget(); parent && parent->isVisible())
            area = parent->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid()) {
            QRect frame = window.frameGeometry();
            frame.moveCenter(area.center());
            window.move(frame.topLeft());
        }
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace stillwave
