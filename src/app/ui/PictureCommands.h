#pragma once

#include <QObject>

#include <memory>

class QPrinter;

namespace stillwave {

class CaptureCommands;
class CaptureController;
class ConfigTree;
class EventLog;
class MainWindow;

// What the main window does with the composed picture itself: "Save Video Frame", printing
// with its preview and page setup, and the screen-shot settings with their "Capture Now". One
// printer is kept, so that the page setup holds for the next print and preview.
class PictureCommands : public QObject {
    Q_OBJECT
public:
    // Everything passed in must outlive this object.
    PictureCommands(MainWindow& window, ConfigTree& tree, EventLog& log,
                    CaptureController& capture, CaptureCommands& captureCommands);
    ~PictureCommands() override;

private:
    void SaveVideoFrame();
    void Print();
    void PrintPreview();
    void PrintSetup();
    void ScreenShotSettings();

    MainWindow& window_;
    ConfigTree& tree_;
    EventLog& log_;
    CaptureController& capture_;
    CaptureCommands& captureCommands_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace stillwave
