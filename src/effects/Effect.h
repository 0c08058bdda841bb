#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/DescriptorParser.h"
#include "effects/EffectCatalogue.h"
#include "effects/EffectVariables.h"

namespace stillwave {

// One of a parameter's bounds: the text as written and, unless it names a variable ("%width"),
// its number.
struct ParamBound {
    std::string text;  // at most kMaxParamText characters
    double number = 0.0;

    bool IsVariable() const { return !text.empty() && text[0] == '%'; }
};

struct EffectParam {
    ParamType type = ParamType::Unknown;
    std::size_t size = 0;    // bytes in the parameter block
    std::size_t offset = 0;  // where its value starts in the parameter block
    std::string name;        // at most kMaxParamText characters
    ParamBound minimum;
    ParamBound maximum;
    ParamBound defaultValue;
};

// One effect of a chain: its type, its own descriptor (kept even when it differs from the
// catalogue's) and the packed values of its parameters. Values are packed in descriptor order
// without padding, little-endian; the block holds one spare zero byte after its length, so a
// "str" value that fills its size still ends in a zero.
struct Effect {
    static constexpr std::size_t kMaxDescriptor = 1023;
    // Descriptors come back from files: a block larger than this is refused rather than allocated.
    static constexpr std::size_t kMaxBlockSize = 1u << 20;

    EffectType type = 0;
    std::string descriptor;
    std::vector<EffectParam> params;
    std::vector<std::uint8_t> block;  // BlockLength() bytes plus the spare zero, or empty

    std::size_t BlockLength() const { return block.empty() ? 0 : block.size() - 1; }
};

// Parses the descriptor (cut at kMaxDescriptor characters or a zero byte) and sets every
// parameter to its default. An effect whose declarations add up to no bytes has no parameters
// and no block. Null when memory runs out or the block would pass kMaxBlockSize.
std::unique_ptr<Effect> CreateEffect(EffectType type, std::string_view descriptor,
                                     const EffectVariables& variables = EffectVariables());

// The value read by the parameter's own type; 0 for "str", "bin", unknown types and an index
// beyond the parameters.
double ParamValue(const Effect& effect, std::size_t index);

// Stores the number by the parameter's type: integers truncated toward zero and cut to their
// width (NaN as 0), "bool" as 0 or 1, "float" rounded. Refused for "str", "bin", unknown types
// and an index beyond the parameters.
bool SetParamValue(Effect& effect, std::size_t index, double value);

// The first, second and third value of the declaration; a "%name" value reads the variable.
double ParamMinimum(const Effect& effect, std::size_t index,
                    const EffectVariables& variables = EffectVariables());
double ParamMaximum(const Effect& effect, std::size_t index,
                    const EffectVariables& variables = EffectVariables());
double ParamDefault(const Effect& effect, std::size_t index,
                    const EffectVariables& variables = EffectVariables());

// Where CopyParams puts one parameter: never more than size bytes are written.
struct ParamDestination {
    void* data = nullptr;
    std::size_t size = 0;
};

template <typename T>
ParamDestination ParamOut(T& value)
{
    return ParamDestination{&value, sizeof value};
}

// Copies each parameter's raw value into the next destination, in order: "str" as a text of at
// most its size (zero-terminated), "bin" as its bytes, other types as their 1, 4 or 8 bytes, each
// cut to the destination's size. Parameters beyond the destinations are left out and
// destinations beyond the parameters left untouched. Fails when the effect has no parameters.
bool CopyParams(const Effect& effect, std::initializer_list<ParamDestination> destinations);

}  // namespace stillwave
