#pragma once

#include <QDialog>

#include <optional>

class QListWidget;

namespace stillwave {

class DeviceList;

// "Choose Driver": lists every capture device a session can connect to, each as
// "name (version)" with its device index as item data. The preferred device is selected at
// first, else the first one; "OK" can be pressed (and a double click chooses) only while a
// device is selected, so a connect never starts without one.
class ChooseDriverDialog : public QDialog {
    Q_OBJECT
public:
    // Enumerates `devices` afresh, so the list shows what is attached now.
    explicit ChooseDriverDialog(DeviceList& devices, std::optional<int> preferred = std::nullopt,
                                QWidget* parent = nullptr);

    // Runs the dialog modally: the chosen device index, or nothing when it was cancelled.
    static std::optional<int> Ask(DeviceList& devices, std::optional<int> preferred,
                                  QWidget* parent);

    // The index of the selected device, if any.
    std::optional<int> SelectedIndex() const;

    void accept() override;  // ignored while nothing is selected

private:
    QListWidget* list_;
};

}  // namespace stillwave
