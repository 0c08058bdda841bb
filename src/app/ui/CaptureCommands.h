#pragma once

#include "capture/ui/ChromaMotionEditors.h"

#include <QObject>

#include <memory>

namespace stillwave {

class CaptureController;
class ConfigTree;
class MainWindow;

// The main window's capture commands: connect or disconnect, preview mode, refresh, and the
// device dialogs; the chroma key and motion editors and the motion switch; and the newest frame
// shown in the window.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    CaptureCommands(MainWindow& window, CaptureController& capture);

    void UpdateState();
    // Adds the chroma key and motion commands, with motion detection kept in `tree`.
    void AttachEditors(ConfigTree& tree);
    // Motion detection and the editors (null until attached); the frame pipeline takes its
    // detector from here.
    ChromaMotionEditors* Editors() { return editors_.get(); }

private:
    void OnConnect();
    void OnPreview();
    void OnSource();
    void OnFormat();
    void OnCompression();
    void OnFrame();

    MainWindow& window_;
    CaptureController& capture_;
    std::unique_ptr<ChromaMotionEditors> editors_;
};

}  // namespace stillwave
