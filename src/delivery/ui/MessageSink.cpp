/*
 * Shows messages in a modal OK box, blocking the caller; the captured parent must outlive the
 * sink.
 */
#include "delivery/ui/MessageSink.h"

namespace stillwave {

MessageSink MessageBoxSink(QWidget* parent)
{
    return [parent](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox(icon, title, text, QMessageBox::Ok, parent).exec();
    };
}

}  // namespace stillwave
