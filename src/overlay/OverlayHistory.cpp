#include "overlay/OverlayHistory.h"

#include "effects/EffectChain.h"
#include "overlay/OverlaySet.h"

#include <algorithm>

namespace stillwave {

OverlayHistory::OverlayHistory(OverlaySet& set, EffectChain* liveChain, Limits limits)
    : set_(set), liveChain_(liveChain), limits_(limits)
{
    limits_.maxSteps = std::max<std::size_t>(limits_.maxSteps, 1);
    Reset();
}

OverlayHistory::OverlayHistory(OverlaySet& set, EffectChain* liveChain)
    : OverlayHistory(set, liveChain, Limits{})
{
}

OverlayHistory::State OverlayHistory::Present() const
{
    return State{set_.Snapshot(), liveChain_ ? liveChain_->ChainToText() : std::string()};
}

void OverlayHistory::Reset()
{
    states_.clear();
    states_.push_back(Present());
    present_ = 0;
    bytes_ = states_.front().Bytes();
    lastKey_ = 0;
}

bool OverlayHistory::Record(std::uintptr_t mergeKey)
{
    State now = Present();
    if (now == states_[present_])
        return false;
    // The steps undone before this edit cannot be redone after it.
    while (states_.size() > present_ + 1) {
        bytes_ -= states_.back().Bytes();
        states_.pop_back();
    }
    const bool merge = mergeKey != 0 && mergeKey == lastKey_ && present_ > 0;
    lastKey_ = mergeKey;
    if (merge) {
        bytes_ -= states_.back().Bytes();
        states_.pop_back();
        --present_;
        if (now == states_[present_])
            return true;  // the run of changes ended where it began
    }
    bytes_ += now.Bytes();
    states_.push_back(std::move(now));
    ++present_;
    while (present_ > limits_.maxSteps || (bytes_ > limits_.maxBytes && present_ > 0))
        DropOldest();
    return true;
}

void OverlayHistory::DropOldest()
{
    bytes_ -= states_.front().Bytes();
    states_.pop_front();
    --present_;
}

OverlayHistory::Restored OverlayHistory::Undo()
{
    if (!CanUndo())
        return {};
    lastKey_ = 0;
    --present_;
    return Apply(states_[present_]);
}

OverlayHistory::Restored OverlayHistory::Redo()
{
    if (!CanRedo())
        return {};
    lastKey_ = 0;
    ++present_;
    return Apply(states_[present_]);
}

// Only what differs from the present is touched, so an undo of an overlay edit leaves the live
// chain's effects (and the editor showing them) alone, and the other way round.
OverlayHistory::Restored OverlayHistory::Apply(const State& state)
{
    Restored restored;
    if (set_.Snapshot() != state.overlay) {
        set_.Restore(state.overlay);
        restored.overlay = true;
    }
    if (liveChain_ && liveChain_->ChainToText() != state.liveChain) {
        liveChain_->ChainFromText(state.liveChain);
        restored.liveChain = true;
    }
    return restored;
}

}  // namespace stillwave
