#include "effects/EffectChain.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "imaging/Picture.h"

namespace stillwave {
namespace {

constexpr char kTypeKey[] = "FunctionType";
constexpr char kDescriptionKey[] = "FunctionDescription";
constexpr char kParamsKey[] = "FunctionParams";

// Copies `source` into `target` as Format_ARGB32, into target's own buffer when it has the size
// and is not shared. (A)RGB32 rows are copied as they are, with RGB32's unused fourth byte made
// opaque as a conversion would make it; any other format is converted.
bool CopyAsArgb32(const QImage& source, QImage& target)
{
    const QImage::Format format = source.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) {
        target = source.convertToFormat(QImage::Format_ARGB32);
        return !target.isNull();
    }
    if (target.size() != source.size() || target.format() != QImage::Format_ARGB32 ||
        !target.isDetached()) {
        target = QImage(source.size(), QImage::Format_ARGB32);
        if (target.isNull())
            return false;
    }
    const int width = source.width();
    const std::uint32_t opaque = format == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int y = 0; y < source.height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        for (int x = 0; x < width; ++x)
            to[x] = from[x] | opaque;
    }
    return true;
}

}  // namespace

Effect* EffectChain::AddEffect(EffectType type)
{
    return AppendEffect(CreateEffect(type, EffectDescriptor(type), variables_));
}

Effect* EffectChain::AppendEffect(std::unique_ptr<Effect> effect)
{
    if (!effect)
        return nullptr;
    try {
        effects_.push_back(std::move(effect));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return effects_.back().get();
}

std::vector<std::unique_ptr<Effect>>::iterator EffectChain::Find(const Effect* effect)
{
    return std::find_if(effects_.begin(), effects_.end(),
                        [effect](const std::unique_ptr<Effect>& e) { return e.get() == effect; });
}

bool EffectChain::RemoveEffect(const Effect* effect)
{
    const auto it = effect ? Find(effect) : effects_.end();
    if (it == effects_.end())
        return false;
    effects_.erase(it);
    return true;
}

bool EffectChain::MoveEffectUp(const Effect* effect)
{
    const auto it = effect ? Find(effect) : effects_.end();
    if (it == effects_.end() || it == effects_.begin())
        return false;
    std::iter_swap(it, it - 1);
    return true;
}

bool EffectChain::MoveEffectDown(const Effect* effect)
{
    const auto it = effect ? Find(effect) : effects_.end();
    if (it == effects_.end() || it + 1 == effects_.end())
        return false;
    std::iter_swap(it, it + 1);
    return true;
}

void EffectChain::ClearChain()
{
    effects_.clear();
}

Effect* EffectChain::At(std::size_t index) const
{
    return index < effects_.size() ? effects_[index].get() : nullptr;
}

void EffectChain::SetSizeVariables(const QImage& image)
{
    variables_.Set("width", image.width());
    variables_.Set("height", image.height());
}

bool EffectChain::ApplyChain(QImage& image) const
{
    if (image.isNull())
        return false;
    // Noise differs from one application to the next, as it would on a live picture.
    ++noiseSeed_;
    for (const auto& effect : effects_)
        ApplyEffect(*effect, image, noiseSeed_);
    return true;
}

bool EffectChain::ApplyChain(Picture& picture) const
{
    return ApplyChain(picture.Image());
}

const QImage& EffectChain::ApplyToCopy(const QImage& source) const
{
    if (source.isNull() || !CopyAsArgb32(source, working_))
        working_ = QImage();
    else
        ApplyChain(working_);
    return working_;
}

std::string EffectChain::ChainToText() const
{
    ConfigTree tree;
    for (std::size_t n = 0; n < effects_.size(); ++n) {
        const Effect& effect = *effects_[n];
        char name[32];
        std::snprintf(name, sizeof name, "F(%lu)", static_cast<unsigned long>(n));
        ConfigGroup* group = tree.GetGroup(name);
        if (group == nullptr)
            return std::string();
        tree.SetNumber(group, kTypeKey, effect.type);
        tree.SetValue(group, kDescriptionKey, static_cast<std::uint32_t>(ValueKind::String),
                      static_cast<std::uint32_t>(effect.descriptor.size()),
                      effect.descriptor.data());
        if (effect.BlockLength() > 0)
            tree.SetBinary(group, kParamsKey, effect.block.data(),
                           static_cast<std::uint32_t>(effect.BlockLength()));
    }
    return tree.Serialize();
}

void EffectChain::ChainFromText(std::string_view text)
{
    ClearChain();
    ConfigTree tree;
    tree.Parse(text);  // lines that fail are skipped; what was read still counts
    std::vector<const ConfigGroup*> groups;
    tree.ForEachGroup([&groups](const ConfigGroup& group) { groups.push_back(&group); });
    for (const ConfigGroup* group : groups) {
        std::uint32_t type = 0;
        char descriptor[Effect::kMaxDescriptor + 1];
        if (!tree.GetNumber(group, kTypeKey, type) ||
            !tree.GetString(group, kDescriptionKey, descriptor, sizeof descriptor))
            continue;
        std::unique_ptr<Effect> effect = CreateEffect(type, descriptor, variables_);
        if (!effect)
            continue;  // out of memory or an oversized block: drop this one, read on
        // A shorter stored block keeps the defaults after its terminating zero; a longer one is
        // cut to the effect's block.
        if (effect->BlockLength() > 0)
            tree.GetBinary(group, kParamsKey, effect->block.data(), effect->BlockLength());
        AppendEffect(std::move(effect));
    }
}

bool EffectChain::SaveChain(ConfigTree& tree, std::string_view group, std::string_view key) const
{
    const std::string text = ChainToText();
    if (text.empty() || text.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    return tree.SetBinary(group, key, text.data(), static_cast<std::uint32_t>(text.size()));
}

bool EffectChain::LoadChain(const ConfigTree& tree, std::string_view group, std::string_view key)
{
    std::string text;
    if (!tree.GetBinary(group, key, text) || text.empty())
        return false;
    ChainFromText(text);
    return true;
}

bool EffectChain::SaveToSettings(Settings& settings) const
{
    const std::string text = ChainToText();
    return !text.empty() && settings.SetBinary(SettingId::PreImgFx, text);
}

bool EffectChain::LoadFromSettings(const SettingsReader& settings)
{
    const std::optional<std::string> text = settings.Binary(SettingId::PreImgFx);
    if (!text || text->empty())
        return false;
    ChainFromText(*text);
    return true;
}

}  // namespace stillwave
