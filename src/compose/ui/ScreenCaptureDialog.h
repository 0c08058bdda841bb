#pragma once

#include <QDialog>
#include <QMessageBox>

#include <functional>

class QCheckBox;
class QLineEdit;

namespace stillwave {

class EventLog;
class Settings;

// "Screen Capture": the size of published screen shots and their optional copy on disk, with a
// "Capture Now" that writes one screen shot at once from the values being edited.
class ScreenCaptureDialog : public QDialog {
    Q_OBJECT
public:
    // Shows a message to the user; tests replace it to read what would have been shown.
    using MessageSink =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

    ScreenCaptureDialog(Settings& settings, EventLog& log, QWidget* parent = nullptr);

    void SetMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }
    // True when a file was written.
    bool CaptureNow();

    void accept() override;

private:
    void Browse();
    static std::uint32_t EditNumber(const QLineEdit* edit);

    Settings& settings_;
    EventLog& log_;
    MessageSink showMessage_;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* toDisk_;
    QLineEdit* diskFile_;
};

}  // namespace stillwave
