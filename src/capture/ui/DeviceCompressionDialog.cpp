/*
 * Builds a fixed information box with a single "OK" button; Show creates it on the stack and
 * returns once it is closed.
 */
#include "capture/ui/DeviceCompressionDialog.h"

namespace stillwave {

DeviceCompressionDialog::DeviceCompressionDialog(QWidget* parent)
    : QMessageBox(QMessageBox::Information, QStringLiteral("Video Compression"),
                  QStringLiteral("This device has no compression settings."), QMessageBox::Ok,
                  parent)
{
}

void DeviceCompressionDialog::Show(QWidget* parent)
{
    DeviceCompressionDialog box(parent);
    box.exec();
}

}  // namespace stillwave
