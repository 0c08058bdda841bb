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
class FrameFlow;
class MainWindow;

// The main window's capture commands: connect or disconnect, preview mode, refresh, and the
// device dialogs; the chroma key and motion editors and the motion switch; and the newest
// composed picture shown in the window.
class CaptureCommands : public QObject {
    Q_OBJECT
public:
    CaptureCommands(MainWindow& window, CaptureController& capture);
    ~CaptureCommands() override;  // the view goes first: it composes through the pipeline

    void UpdateState();
    // Adds the chroma key and motion commands over the flow's motion detection, kept in `tree`.
    void AttachEditors(ConfigTree& tree, FrameFlow& flow);
    // The editors (null until attached).
    ChromaMotionEditors* Editors() { return editors_.get(); }
    // Makes the video view in the main window over the flow's frame pipeline; every composed
    // picture is then shown there. Attaches the editors when that has not been done. The flow
    // must outlive this object.
    void AttachPipeline(ConfigTree& tree, FrameFlow& flow);
    FramePipeline* Pipeline();
    CStillwaveView* View() { return view_.data(); }

private:
    void OnConnect();
    void OnPreview();
    void OnSource();
    void OnFormat();
    void OnCompression();
    // After a connection change or a device dialog: a new video window, fitted to the format.
    void RefitVideo(bool recreate);

    MainWindow& window_;
    CaptureController& capture_;
    std::unique_ptr<ChromaMotionEditors> editors_;
    FrameFlow* flow_ = nullptr;
    QPointer<CStillwaveView> view_;  // in the main window
    int previewBeforePrint_ = 0;  // the preview mode a print preview turned off
};

}  // namespace stillwave
