#pragma once

#include <QObject>

namespace stillwave {

class CaptureController;
class MainWindow;

// The main window's capture commands: connect or disconnect, preview mode, refresh, and the
// device dialogs; and the newest frame shown in the window.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    CaptureCommands(MainWindow& window, CaptureController& capture);

    void UpdateState();

private:
    void OnConnect();
    void OnPreview();
    void OnSource();
    void OnFormat();
    void OnCompression();
    void OnFrame();

    MainWindow& window_;
    CaptureController& capture_;
};

}  // namespace stillwave
