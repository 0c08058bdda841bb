// Feeds arbitrary bytes to the parameter descriptor parser as a stored effect's descriptor and
// checks that the records describe the block exactly, then reads, writes and copies every
// parameter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "effects/Effect.h"

namespace {

using stillwave::EffectParam;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    stillwave::EffectVariables variables;
    variables.Set("width", 352);
    variables.Set("height", 288);

    auto effect = stillwave::CreateEffect(1, input, variables);
    if (!effect)
        return 0;
    Check(effect->descriptor.size() <= stillwave::Effect::kMaxDescriptor);
    Check(effect->block.empty() == effect->params.empty());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < effect->params.size(); ++i) {
        const EffectParam& param = effect->params[i];
        Check(param.offset == offset);
        Check(param.name.size() <= stillwave::kMaxParamText);
        offset += param.size;
        stillwave::ParamMinimum(*effect, i, variables);
        stillwave::ParamMaximum(*effect, i, variables);
        const double value = stillwave::ParamValue(*effect, i);
        if (stillwave::SetParamValue(*effect, i, value * 3.5 - 1e12))
            stillwave::SetParamValue(*effect, i, value);
    }
    Check(offset == effect->BlockLength());
    if (!effect->block.empty())
        Check(effect->block.back() == 0);

    std::uint8_t a[16], b[1], c[8], d[4];
    Check(stillwave::CopyParams(*effect, {stillwave::ParamOut(a), stillwave::ParamOut(b),
                                          stillwave::ParamOut(c), stillwave::ParamOut(d)}) ==
          !effect->params.empty());
    return 0;
}
