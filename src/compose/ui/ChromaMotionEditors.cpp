/*
 * Creates the chroma key and motion editors on first request and reopens the existing dialog after
 * that. What the rest of the program sets beforehand, such as the background problem, is kept here
 * and handed over when the editor is made. Both dialogs are deleted with this object.
 */
#include "compose/ui/ChromaMotionEditors.h"

#include "capture/CaptureController.h"
#include "compose/ui/ChromaKeyDialog.h"
#include "compose/ui/MotionDialog.h"

namespace stillwave {

ChromaMotionEditors::ChromaMotionEditors(ConfigTree& tree, CaptureController& capture,
                                         MotionDetection& motion)
    : tree_(tree),
      capture_(capture),
      detector_(motion.Detector()),
      switch_(motion.Switch())
{
}

ChromaMotionEditors::~ChromaMotionEditors()
{
    // The editors listen to the detector and the switch, which may go soon after this object.
    delete chromaKey_.data();
    delete motion_.data();
}

void ChromaMotionEditors::SetRecompose(std::function<void()> recompose)
{
    recompose_ = std::move(recompose);
}

void ChromaMotionEditors::SetEmailSettings(std::function<void()> open)
{
    emailSettings_ = std::move(open);
}

void ChromaMotionEditors::ShowChromaKey(QWidget* parent)
{
    if (!chromaKey_) {
        chromaKey_ = new ChromaKeyDialog(tree_, [this] {
            // The callback is looked up at each change, so one set while the dialog exists takes
            // effect at once. Without one, a connected device grabs a new frame instead; with
            // neither, nothing is redrawn.
            if (recompose_)
                recompose_();
            else if (capture_.IsConnected())
                capture_.GrabFrame();
        }, parent);
        chromaKey_->ShowBackgroundProblem(backgroundProblem_);
    }
    chromaKey_->Open();
}

void ChromaMotionEditors::ShowBackgroundProblem(const QString& problem)
{
    // Stored even with no editor, so that ShowChromaKey can pass it to one made later.
    backgroundProblem_ = problem;
    if (chromaKey_)
        chromaKey_->ShowBackgroundProblem(problem);
}

ChromaKeyDialog* ChromaMotionEditors::ChromaKeyEditor() const
{
    return chromaKey_.data();
}

MotionDialog* ChromaMotionEditors::MotionEditor() const
{
    return motion_.data();
}

void ChromaMotionEditors::ShowMotion(QWidget* parent)
{
    if (!motion_) {
        motion_ = new MotionDialog(tree_, detector_, switch_, emailSettings_, parent);
    }
    motion_->Open();
}

}  // namespace stillwave
