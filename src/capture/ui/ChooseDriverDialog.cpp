/*
 * Lets the user pick one capture device from a freshly enumerated list and hands back its device
 * index. The constructor fills the list and ties the state of "OK" to the selection; Ask runs the
 * dialog and reads the choice through SelectedIndex. Double click, "OK" and the enabling of the
 * button all depend on that same method, so they agree on what counts as a choice.
 */
#include "capture/ui/ChooseDriverDialog.h"

#include "capture/DeviceList.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace stillwave {
namespace {

QString DeviceText(const DeviceInfo& info)
{
    return QString::fromStdString(info.name + " (" + info.version + ")");
}

}  // namespace

ChooseDriverDialog::ChooseDriverDialog(DeviceList& devices, std::optional<int> preferred,
                                       QWidget* parent)
    : QDialog(parent), list_(new QListWidget)
{
    setWindowTitle(QStringLiteral("Choose Driver"));
    list_->setObjectName(QStringLiteral("deviceList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    devices.Enumerate();
    for (int index = 0; index < devices.Count(); ++index) {
        DeviceInfo info;
        // A device that gives no information is left out, so rows and device indexes can differ:
        // if device 0 is skipped, row 0 stands for device 1. That is why the index is stored with
        // the item.
        if (!devices.Info(index, info))
            continue;
        auto* item = new QListWidgetItem(DeviceText(info), list_);
        item->setData(Qt::UserRole, index);
        if (preferred == index)
            list_->setCurrentItem(item);
    }
    // Reached without a current item when there was no preferred device or it is not in the list.
    if (!list_->currentItem() && list_->count() > 0)
        list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemDoubleClicked, this, &ChooseDriverDialog::accept);

    auto* group = new QGroupBox(QStringLiteral("Available Capture Devices"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChooseDriverDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto enableOk = [this, ok] { ok->setEnabled(SelectedIndex().has_value()); };
    connect(list_, &QListWidget::itemSelectionChanged, this, enableOk);
    // The initial selection was made before the signal was connected, so the button's first state
    // has to be set by hand.
    enableOk();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

std::optional<int> ChooseDriverDialog::Ask(DeviceList& devices, std::optional<int> preferred,
                                           QWidget* parent)
{
    ChooseDriverDialog dialog(devices, preferred, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.SelectedIndex();
}

std::optional<int> ChooseDriverDialog::SelectedIndex() const
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Returns the stored device index, not the row number.
    return selected.front()->data(Qt::UserRole).toInt();
}

void ChooseDriverDialog::accept()
{
    if (SelectedIndex())
        QDialog::accept();
}

}  // namespace stillwave
