/*
 * Offers a device's formats as a list and gives the device the one chosen. The constructor copies
 * the formats and fills the list in the same order, so a list row is also an index into formats_.
 * FindCurrentRow decodes the device's format block to find the row to preselect, and accept
 * compares the choice with that row before it touches the device. Show reports the outcome through
 * Changed.
 */
#include "capture/ui/DeviceFormatDialog.h"

#include "capture/VideoFormatBlock.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QString FormatText(const DeviceFormat& format)
{
    return QStringLiteral("%1 \u00D7 %2  %3")
        .arg(format.width)
        .arg(format.height)
        .arg(QString::fromStdString(format.pixelFormat));
}

}  // namespace

DeviceFormatDialog::DeviceFormatDialog(CaptureDevice& device, QWidget* parent)
    : QDialog(parent), device_(device), formats_(device.Formats()), list_(new QListWidget)
{
    setWindowTitle(QStringLiteral("Video Format"));
    list_->setObjectName(QStringLiteral("formatList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const DeviceFormat& format : formats_)
        list_->addItem(FormatText(format));
    // Needs formats_ and device_, which the initializer list has already set.
    currentRow_ = FindCurrentRow();
    if (currentRow_ >= 0)
        list_->setCurrentRow(currentRow_);
    connect(list_, &QListWidget::itemDoubleClicked, this, &DeviceFormatDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &DeviceFormatDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

bool DeviceFormatDialog::Show(CaptureDevice& device, QWidget* parent)
{
    DeviceFormatDialog dialog(device, parent);
    dialog.exec();
    return dialog.Changed();
}

int DeviceFormatDialog::FindCurrentRow() const
{
    VideoFormat current;
    if (!DecodeVideoFormat(device_.FormatBlock(), current))
        return -1;
    int sameSize = -1;
    for (std::size_t row = 0; row < formats_.size(); ++row) {
        const DeviceFormat& format = formats_[row];
        if (format.width != current.width || format.height != current.height)
            continue;
        // An exact match ends the search even if an entry of the same size came earlier. With 640
        // x 480 in two layouts at rows 0 and 1 and the device using the second, row 0 is only
        // remembered and row 1 is returned.
        if (format.fourcc == current.fourcc)
            return static_cast<int>(row);
        // Only the first entry of the same size is kept as the fallback.
        if (sameSize < 0)
            sameSize = static_cast<int>(row);
    }
    return sameSize;
}

void DeviceFormatDialog::accept()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (!selected.isEmpty()) {
        const int row = list_->row(selected.front());
        // Choosing the entry already in use is no change; the device is not reset for it.
        if (row != currentRow_ && device_.SetFormat(formats_[static_cast<std::size_t>(row)])) {
            // Recorded only when SetFormat reports success. After a refusal the dialog still
            // closes, and Changed stays false.
            changed_ = true;
            currentRow_ = row;
        }
    }
    QDialog::accept();
}

}  // namespace stillwave
