#pragma once

#include "compose/ChromaKey.h"
#include "frame/FrameSurface.h"
#include "effects/EffectChain.h"
#include "overlay/OverlayRenderer.h"
#include "platform/Rect.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace stillwave {

class ConfigTree;
class MotionDetector;
class OverlaySet;

// Turns each captured frame into the composed picture that is shown and published: the live
// effect chain changes the captured frame in place, motion detection looks at it, the frame is
// drawn (keyed over a background when chroma keying is on) into the composed picture, the
// overlays go on top and the view is repainted. Runs on the user-interface thread; any thread
// may take a whole copy of the composed picture at any time.
class FramePipeline {
public:
    // What the pipeline calls out to. Every hook may be empty.
    struct Hooks {
        std::function<bool()> isConnected;  // the capture device is connected
        std::function<void()> repaint;     // show the new composed picture now
        std::function<void()> publishNow;  // a motion upload is due
        std::function<void()> sendNow;     // a motion e-mail is due
        std::function<void()> motionSeen;  // motion in this frame, due or not (after composing)
        std::function<std::uint32_t()> tick;  // milliseconds; TickCountMs when empty
        // While the camera is lost, what is drawn over the last picture ("No signal since
        // 12:34:56"); empty while pictures come.
        std::function<std::string()> signalMark;
    };

    // `captured` is the surface the capture session draws every frame into; it and the tree
    // and detector must outlive the pipeline.
    FramePipeline(const ConfigTree& tree, FrameSurface& captured, MotionDetector& motion,
                  Hooks hooks);

    void SetHooks(Hooks hooks);
    // The overlay set drawn over every composition, with edit marks while there is a window;
    // null draws none. The set
    // (and the context's log) must outlive the pipeline or be replaced first.
    void SetOverlays(OverlaySet* overlays, OverlayDrawContext context = {});

    // The video window's client size: the composed picture's size. Until it is set (and after
    // WindowDestroyed) there is no window, and composing fails.
    void WindowCreated(std::int32_t width, std::int32_t height);
    void WindowResized(std::int32_t width, std::int32_t height);
    // Releases the composed picture with the window.
    void WindowDestroyed();
    bool HasWindow() const { return hasWindow_; }
    // The size composed at while there is no video window: a program without a window (the
    // headless service) still publishes. Zero (the default) keeps composing tied to a window.
    void SetWindowlessSize(std::int32_t width, std::int32_t height);

    // A new frame in the captured surface.
    void OnFrameArrived(std::uint32_t frameCount);
    void ApplyFrameChain();
    // Composes now. With force off a still picture (preview off, motion on, nothing
    // happening) keeps what was composed last.
    bool Compose(bool force);

    // A whole copy of the last composed picture, never a half-composed one; null when there is
    // none. Any thread.
    QImage ComposedCopy() const;
    // The same into a surface of the composed picture's own size.
    bool CopyComposed(FrameSurface& target) const;
    // For painting on the user-interface thread (which is the only one that composes).
    const FrameSurface& Composed() const { return composed_; }
    bool LastCompositionDrewFrame() const { return drewFrame_; }

    EffectChain& LiveChain() { return liveChain_; }
    ChromaKey& Keyer() { return chromaKey_; }

private:
    // When the last motion that counted for an upload or an e-mail was seen.
    struct MotionDue {
        std::uint32_t seconds = 0;  // the spacing in force then
        bool counted = false;       // none yet: the next motion counts
        std::uint32_t lastTick = 0;
    };

    // Motion detection and its due times; true when the picture must be recomposed.
    bool RunMotion(bool* seen, bool* uploadDue, bool* emailDue);
    static bool DueNow(std::uint32_t now, std::uint32_t seconds, MotionDue* due);
    void DrawFrame(const Rect& rect);
    void DrawSignalMark(const Rect& rect);
    std::uint32_t Now() const;

    const ConfigTree& tree_;
    FrameSurface& captured_;
    OverlaySet* overlays_ = nullptr;
    OverlayDrawContext overlayContext_;
    MotionDetector& motion_;
    Hooks hooks_;
    EffectChain liveChain_;
    ChromaKey chromaKey_;

    mutable std::mutex composedMutex_;  // guards composed_ against copies from other threads
    FrameSurface composed_;
    bool hasWindow_ = false;
    Rect client_;
    Rect windowless_;
    bool drewFrame_ = false;
    MotionDue uploadDue_;
    MotionDue emailDue_;
};

// Where the composed picture goes on a printed page: as large as the page allows with its shape
// kept, centred across the side that has room to spare. Empty for an empty picture or page.
Rect PrintPlacement(std::int32_t pageWidth, std::int32_t pageHeight, std::int32_t pictureWidth,
                    std::int32_t pictureHeight);

}  // namespace stillwave
