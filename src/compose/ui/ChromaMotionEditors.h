#pragma once

#include "compose/MotionDetector.h"
#include "compose/WaveSound.h"
#include "compose/MotionSwitch.h"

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

// Owns motion detection (detector, sound, switch) and the two modeless editors, "Chroma Key" and
// "Motion Detection", each made on first use and kept, so a command shows the one instance.
// The frame pipeline takes Motion() and hands back its forced composition with SetRecompose.
class ChromaMotionEditors : public QObject {
    Q_OBJECT
public:
    ChromaMotionEditors(ConfigTree& tree, CaptureController& capture);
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
    WaveSound sound_{WaveSound::MotionChime()};
    MotionDetector detector_;
    MotionSwitch switch_;
    std::function<void()> recompose_;
    std::function<void()> emailSettings_;
    QPointer<ChromaKeyDialog> chromaKey_;
    QString backgroundProblem_;
    QPointer<MotionDialog> motion_;
};

}  // namespace stillwave
