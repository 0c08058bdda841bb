#pragma once

#include "compose/MotionDetection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace stillwave {

class CaptureController;
class ChromaKeyDialog;
class ConfigTree;
class MotionDialog;

// The two modeless editors, "Chroma Key" and "Motion Detection", each made on first use and kept,
// so a command shows the one instance, over the program's motion detection (which outlives
// them). The frame pipeline's forced composition comes in through SetRecompose.
class ChromaMotionEditors : public QObject {
    Q_OBJECT
public:
    ChromaMotionEditors(ConfigTree& tree, CaptureController& capture, MotionDetection& motion);
    ~ChromaMotionEditors() override;

    MotionDetector& Motion() { return detector_; }
    MotionSwitch& Switch() { return switch_; }

    // What "recompose the picture now" means; until one is set, a frame is grabbed when a
    // device is connected.
    void SetRecompose(std::function<void()> recompose);
    // What the motion editor's "E-Mail Settings >>" opens; disabled without it. Takes effect
    // when the editor is first made.
    void SetEmailSettings(std::function<void()> open);

    void ShowChromaKey(QWidget* parent);
    // Why the chroma key background cannot be used, for the chroma key editor (now, or when it
    // is next made).
    void ShowBackgroundProblem(const QString& problem);
    void ShowMotion(QWidget* parent);
    void ToggleMotion() { switch_.Toggle(); }

    ChromaKeyDialog* ChromaKeyEditor() const;  // null until first shown
    MotionDialog* MotionEditor() const;

private:
    ConfigTree& tree_;
    CaptureController& capture_;
    MotionDetector& detector_;
    MotionSwitch& switch_;
    std::function<void()> recompose_;
    std::function<void()> emailSettings_;
    QPointer<ChromaKeyDialog> chromaKey_;
    QString backgroundProblem_;
    QPointer<MotionDialog> motion_;
};

}  // namespace stillwave
