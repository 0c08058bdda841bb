#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace stillwave {

class EffectChain;
class OverlaySet;

// Undo and redo of what the user edits on the picture: the overlay set (elements with their
// effects) and, when given, the live video's effect chain. A step is the whole state after an
// edit, kept as text (the set's snapshot and the chain's stored text), so stepping back gives
// exactly what was there, down to the bytes of a saved file. One step per finished edit; a run
// of small changes to one thing (typing, a slider, repeated arrow keys) can be merged into one.
// The oldest steps are dropped when there are more than `maxSteps` or the states kept pass
// `maxBytes`; the present state is always kept. User-interface thread only.
class OverlayHistory {
public:
    struct Limits {
        std::size_t maxSteps = 200;
        std::size_t maxBytes = 64u << 20;
    };
    // What an undo or redo changed.
    struct Restored {
        bool overlay = false;
        bool liveChain = false;
        bool Any() const { return overlay || liveChain; }
    };

    // Both must outlive the history. The present state becomes the starting point.
    OverlayHistory(OverlaySet& set, EffectChain* liveChain, Limits limits);
    explicit OverlayHistory(OverlaySet& set, EffectChain* liveChain = nullptr);

    // Forgets every step: the present state is the new starting point.
    void Reset();
    // After an edit: keeps the present state as a new step, dropping the steps undone before.
    // False when nothing changed since the last step. A non-zero `mergeKey` equal to the last
    // record's replaces that step instead; a step merged back to the one before it goes away.
    bool Record(std::uintptr_t mergeKey = 0);
    // Ends a run of merged changes: the next record makes a step of its own.
    void BreakMerge() { lastKey_ = 0; }

    bool CanUndo() const { return present_ > 0; }
    bool CanRedo() const { return present_ + 1 < states_.size(); }
    std::size_t UndoSteps() const { return present_; }
    std::size_t BytesKept() const { return bytes_; }
    Restored Undo();
    Restored Redo();

private:
    struct State {
        std::string overlay;
        std::string liveChain;
        std::size_t Bytes() const { return overlay.size() + liveChain.size(); }
        friend bool operator==(const State&, const State&) = default;
    };

    State Present() const;
    Restored Apply(const State& state);
    void DropOldest();

    OverlaySet& set_;
    EffectChain* liveChain_;
    Limits limits_;
    std::deque<State> states_;
    std::size_t present_ = 0;
    std::size_t bytes_ = 0;
    std::uintptr_t lastKey_ = 0;
};

}  // namespace stillwave
