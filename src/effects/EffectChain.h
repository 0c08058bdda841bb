#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/Effect.h"
#include "effects/EffectVariables.h"

namespace stillwave {

class ConfigTree;
class Picture;
class Settings;
class SettingsReader;

// An ordered list of effects run over a picture, first to last. The live video has one chain and
// every picture overlay may have its own. Chains belong to the user-interface thread.
//
// Effect handles (Effect*) stay valid until the effect is removed or the chain is cleared or
// reloaded.
class EffectChain {
public:
    EffectChain() = default;
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    // The catalogue's effect of this type with its defaults (read against Variables()), appended
    // at the end. Null when it cannot be created.
    Effect* AddEffect(EffectType type);
    // Appends an effect built elsewhere; a null effect is refused.
    Effect* AppendEffect(std::unique_ptr<Effect> effect);
    // False when the effect is not in this chain.
    bool RemoveEffect(const Effect* effect);
    // Swap with the neighbour before or after; false at the ends or for a foreign effect.
    bool MoveEffectUp(const Effect* effect);
    bool MoveEffectDown(const Effect* effect);
    void ClearChain();

    std::size_t Count() const { return effects_.size(); }
    bool IsEmpty() const { return effects_.empty(); }
    Effect* At(std::size_t index) const;  // null past the end

    // "width" and "height" are what the editor sets before it adds or edits an effect, so that
    // "%width" and "%height" defaults fit the picture.
    EffectVariables& Variables() { return variables_; }
    const EffectVariables& Variables() const { return variables_; }
    void SetSizeVariables(const QImage& image);

    // Runs every effect on the image in place. Effects of unknown types are skipped and a failing
    // effect leaves the image as it was; the image may change size and format. False only for a
    // null image; an empty chain leaves the image untouched.
    bool ApplyChain(QImage& image) const;
    bool ApplyChain(Picture& picture) const;
    // Runs the chain over a copy of `source` that the chain keeps, as Format_ARGB32 (the
    // effects' own format, so none of them converts it again), and returns that copy. Its memory
    // is kept from one call to the next: a source of the size of the last one is copied into
    // the same buffer, so a steady stream of frames costs no new working copy (an effect that
    // makes a picture of its own, such as a turn or the median, still does). Null for a null
    // source or when no copy can be made. Valid until the next call or the chain's end.
    const QImage& ApplyToCopy(const QImage& source) const;

    // The chain as configuration text: group "F(n)" per effect, n from 0, with "FunctionType",
    // "FunctionDescription" and (when the effect has a parameter block) "FunctionParams".
    std::string ChainToText() const;
    // Replaces the chain by the effects of the text, group by group in file order. Groups without
    // "FunctionType" or "FunctionDescription" are skipped; each effect is rebuilt from its own
    // stored descriptor and its stored values laid over the defaults.
    void ChainFromText(std::string_view text);

    // The chain as a binary value of the tree. Saving fails when the text cannot be made or
    // stored; loading fails and leaves the chain as it was when the value is missing or empty.
    bool SaveChain(ConfigTree& tree, std::string_view group, std::string_view key) const;
    bool LoadChain(const ConfigTree& tree, std::string_view group, std::string_view key);

    // The live-video chain's place: "PreImgFx" in group "Settings".
    bool SaveToSettings(Settings& settings) const;
    bool LoadFromSettings(const SettingsReader& settings);

private:
    std::vector<std::unique_ptr<Effect>>::iterator Find(const Effect* effect);

    std::vector<std::unique_ptr<Effect>> effects_;
    EffectVariables variables_;
    mutable std::uint32_t noiseSeed_ = 0;
    mutable QImage working_;  // ApplyToCopy's copy
};

}  // namespace stillwave
