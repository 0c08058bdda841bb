#pragma once

#include <QSize>

#include <functional>
#include <string>

namespace stillwave {

class EffectChain;

// What the effects editor works on: one chain, the title it shows for it, how the picture the
// chain feeds is made again after a change, and the picture size that "%width" and "%height"
// stand for while an effect is added or edited. The editor knows nothing else of the owner.
struct EffectsTarget {
    // The chain as it is now; null once its owner is gone (an overlay element removed while the
    // editor is open), and the editor then leaves everything alone.
    std::function<EffectChain*()> chain;
    std::string title;
    // Runs after every change to the chain: the owner's picture is made again and recomposed.
    std::function<void()> refresh;
    std::function<QSize()> editSize;
};

}  // namespace stillwave
