#pragma once

#include <cstddef>
#include <string>

namespace stillwave {

struct Effect;
class EffectVariables;

// A parameter value as the editor shows it ("%g").
std::string FormatParamValue(double value);

// One row of the applied-effects list: the effect's name and, when it has parameters,
// " ( Name = value, Name = value )".
std::string EffectRowText(const Effect& effect);

// The parameter slider's positions: 0 is the parameter's minimum, kParamSliderMax its maximum.
inline constexpr int kParamSliderMax = 1000;

// A parameter's minimum and maximum with the chain's variables resolved. A descriptor may give
// them in either order, or the same number twice (a "%width" maximum while the width is 0).
struct ParamRange {
    double minimum = 0.0;
    double maximum = 0.0;

    double Span() const { return maximum - minimum; }
    // Nothing to slide over (no span, or none that is a number): the slider stays at 0 and is
    // not used.
    bool IsEmpty() const;
    // (value - minimum) * 1000 / span, truncated and kept on the slider; 0 for an empty range.
    int SliderPosition(double value) const;
    // position * span * 0.001 + minimum.
    double ValueAt(int position) const;
    // The value kept between the two bounds whichever comes first; NaN becomes the minimum.
    double Bound(double value) const;
};

ParamRange ParamRangeOf(const Effect& effect, std::size_t index, const EffectVariables& variables);

}  // namespace stillwave
