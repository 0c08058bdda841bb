#pragma once

#include "compose/FramePipeline.h"
#include "compose/ui/CStillwaveView.h"
#include "compose/ui/ChromaMotionEditors.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace stillwave {

class CaptureController;
class ConfigTree;
class EventLog;
class MainWindow;
class OverlaySet;

// The main window's capture commands: connect or disconnect, preview mode, refresh, and the
// device dialogs; the chroma key and motion editors and the motion switch; and the newest frame
// shown in the window.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    CaptureCommands(MainWindow& window, CaptureController& capture);
    ~CaptureCommands() override;  // the view goes first: it composes through the pipeline

    void UpdateState();
    // Adds the chroma key and motion commands, with motion detection kept in `tree`.
    void AttachEditors(ConfigTree& tree);
    // Motion detection and the editors (null until attached); the frame pipeline takes its
    // detector from here.
    ChromaMotionEditors* Editors() { return editors_.get(); }
    // Makes the frame pipeline (with the live effect chain from the settings) and the video
    // view in the main window; every frame is then composed with the overlays and shown.
    // Needs the editors (their motion detector).
    void AttachPipeline(ConfigTree& tree, OverlaySet& overlays, EventLog* log);
    FramePipeline* Pipeline() { return pipeline_.get(); }
    // What motion sets off: one upload cycle now, one e-mail now. Either may be empty.
    void SetMotionActions(std::function<void()> publishNow, std::function<void()> sendNow);
    CStillwaveView* View() { return view_.data(); }

private:
    void OnConnect();
    void OnPreview();
    void OnSource();
    void OnFormat();
    void OnCompression();
    void OnFrame(quint32 frameCount);
    // After a connection change or a device dialog: a new video window, fitted to the format.
    void RefitVideo(bool recreate);

    MainWindow& window_;
    CaptureController& capture_;
    std::unique_ptr<ChromaMotionEditors> editors_;
    std::unique_ptr<FramePipeline> pipeline_;
    QPointer<CStillwaveView> view_;  // in the main window
    std::function<void()> publishNow_;
    std::function<void()> sendNow_;
    int previewBeforePrint_ = 0;  // the preview mode a print preview turned off
};

}  // namespace stillwave
