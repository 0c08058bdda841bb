#pragma once

#include <QObject>

class QWidget;

namespace stillwave {

// A window manager cuts a title that does not fit its title bar beside the window's icon and
// buttons. Qt sizes a dialog by its contents (a message box leaves 50 pixels beside the title
// for all of the bar's furniture), so short texts under a longer title lost its end.

// The width a top-level window needs for its whole title: the title in a bold title font, the
// window icon and up to three buttons.
int TitleBarWidth(const QWidget& window);

// Makes a dialog at least TitleBarWidth wide. The width goes into the dialog's layout, which
// both a dialog of fixed size and a message box (which sizes itself when shown) keep to; a
// dialog without a layout gets a minimum width. Nothing changes when it is wide enough.
void FitTitle(QWidget& dialog);

// Fits the title of every dialog as it is shown. Installed on the application.
class TitleFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace stillwave
