#include "effects/EffectEditing.h"

#include "effects/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stillwave {

std::string FormatParamValue(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string EffectRowText(const Effect& effect)
{
    std::string text = EffectName(effect.type);
    if (effect.params.empty())
        return text;
    text += " ( ";
    for (std::size_t i = 0; i < effect.params.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += effect.params[i].name;
        text += " = ";
        text += FormatParamValue(ParamValue(effect, i));
    }
    text += " )";
    return text;
}

bool ParamRange::IsEmpty() const
{
    return !(std::abs(Span()) > 0.0);
}

int ParamRange::SliderPosition(double value) const
{
    if (IsEmpty())
        return 0;
    const double position = std::trunc((value - minimum) * kParamSliderMax / Span());
    // A stored value may lie outside the range; NaN and infinities land at an end too.
    if (!(position > 0.0))
        return 0;
    return position >= kParamSliderMax ? kParamSliderMax : static_cast<int>(position);
}

double ParamRange::ValueAt(int position) const
{
    return position * Span() * 0.001 + minimum;
}

double ParamRange::Bound(double value) const
{
    if (std::isnan(value))
        return minimum;
    return std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
}

ParamRange ParamRangeOf(const Effect& effect, std::size_t index, const EffectVariables& variables)
{
    return {ParamMinimum(effect, index, variables), ParamMaximum(effect, index, variables)};
}

}  // namespace stillwave
