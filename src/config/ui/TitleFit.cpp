#include "config/ui/TitleFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QSpacerItem>
#include <QVariant>

namespace stillwave {
namespace {

// The width the dialog's layout was last given for its title.
constexpr char kFittedWidth[] = "stillwaveTitleWidth";

}  // namespace

int TitleBarWidth(const QWidget& window)
{
    // Qt's own guess at the title bar's font; window managers draw titles bold or larger.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A title bar is about twice as high as its text; the icon and each button are about as
    // wide as the bar is high.
    const int item = 2 * metrics.height();
    return metrics.horizontalAdvance(window.windowTitle()) + 4 * item;
}

void FitTitle(QWidget& dialog)
{
    const int wanted = TitleBarWidth(dialog);
    // A dialog wide enough by its contents keeps its layout as it is.
    if (dialog.property(kFittedWidth).toInt() >= wanted || dialog.sizeHint().width() >= wanted)
        return;
    dialog.setProperty(kFittedWidth, wanted);
    QLayout* layout = dialog.layout();
    if (!layout) {
        dialog.setMinimumWidth(qMax(dialog.minimumWidth(), wanted));
        return;
    }
    // The spacer is as wide as the whole dialog, less the layout's margins.
    const QMargins margins = layout->contentsMargins();
    auto* spacer = new QSpacerItem(wanted - margins.left() - margins.right(), 0,
                                   QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout->addItem(spacer);
}

bool TitleFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Polished before it is first laid out, and again when shown (the title may have changed
    // between); both before the dialog's own handling, so that a message box sizes itself with
    // the spacer.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::Show) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && qobject_cast<QDialog*>(widget))
            FitTitle(*widget);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace stillwave
