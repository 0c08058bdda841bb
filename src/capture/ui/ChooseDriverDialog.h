#pragma once

#include <QDialog>

#include <optional>

class QListWidget;

namespace stillwave {

class DeviceList;

// "Choose Driver": lists every capture device a session can connect to, each as
// "name (version)" with its device index as item data. Nothing is preselected, and "OK" (or a
// double click) closes the dialog only once a device is selected, so a connect never starts
// with a device the user did not pick.
class ChooseDriverDialog : public QDialog {
    Q_OBJECT
public:
    // Enumerates `devices` afresh, so the list shows what is attached now.
    explicit ChooseDriverDialog(DeviceList& devices, QWidget* parent = nullptr);

    // Runs the dialog modally: the chosen device index, or nothing when it was cancelled.
    static std::optional<int> Ask(DeviceList& devices, QWidget* parent);

    // The index of the selected device, if any.
    std::optional<int> SelectedIndex() const;

    void accept() override;  // ignored while nothing is selected

private:
    QListWidget* list_;
};

}  // namespace stillwave
