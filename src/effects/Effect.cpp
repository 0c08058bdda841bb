/*
 * Turns a descriptor text into one block of raw bytes plus a record per declaration that says
 * where its value lies. CreateEffect cuts the text, has it parsed, lays the values out back to
 * back and then writes the defaults through the same setter that callers use. Numbers go in and
 * out of the block as little-endian bytes, whatever the host's order. Bounds that name a variable
 * are looked up at each query, so they follow the variables passed in. CopyParams finally hands
 * the values out by position.
 */
#include "effects/Effect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace stillwave {

namespace {

// A literal is parsed once here; a variable's number is left for BoundValue to look up.
ParamBound MakeBound(const std::string& text)
{
    ParamBound bound;
    bound.text = text;
    if (!bound.IsVariable())
        bound.number = ParseParamNumber(text);
    return bound;
}

// Drops the first character of a variable's text to get its name. IsVariable() has to be false for
// an empty text, since substr(1) would throw on one.
double BoundValue(const ParamBound& bound, const EffectVariables& variables)
{
    return bound.IsVariable() ? variables.Get(std::string_view(bound.text).substr(1))
                              : bound.number;
}

// Starts at the highest byte, so 01 02 00 00 reads as 513 on any host.
std::uint64_t ReadLittle(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

void WriteLittle(std::uint8_t* bytes, std::size_t size, std::uint64_t value)
{
    for (std::size_t i = 0; i < size; ++i, value >>= 8)
        bytes[i] = static_cast<std::uint8_t>(value);
}

// Truncated toward zero; NaN is 0 and numbers beyond the 64-bit range stop at its ends, so the
// conversion is defined for every input before the value is cut to its width.
std::int64_t Truncate(double value)
{
    // NaN fails both range tests below and would reach the cast, where converting it is undefined.
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // The largest 64-bit integer has no exact double, so the test is against 2^63 itself, with >=
    // because 2^63 no longer fits.
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

// Bool is left out because SetParamValue stores it as zero or one instead of truncating.
bool IsInteger(ParamType type)
{
    switch (type) {
    case ParamType::Dword:
    case ParamType::Long:
    case ParamType::Ulong:
    case ParamType::Int:
    case ParamType::Uint:
    case ParamType::Char:
    case ParamType::Uchar:
        return true;
    default:
        return false;
    }
}

// Fills the records from the declarations; false when the block would be empty or too large.
bool BuildParams(Effect& effect, const std::vector<ParamDeclaration>& declarations)
{
    std::uint64_t total = 0;
    for (const ParamDeclaration& decl : declarations) {
        // Checked after each addition, so huge counts are refused before the sum could wrap or
        // memory is asked for.
        total += ParamTypeSize(decl.type, decl.count);
        if (total > Effect::kMaxBlockSize)
            return false;
    }
    // Declarations that take no bytes still succeed, leaving block and params empty: a lone "str
    // name" without a count gets no record.
    if (total == 0 || declarations.empty())
        return true;
    // The extra byte stays zero behind the last value, and keeps the offset of a zero-sized last
    // parameter inside the block.
    effect.block.assign(static_cast<std::size_t>(total) + 1, 0);
    effect.params.reserve(declarations.size());
    std::size_t offset = 0;
    for (const ParamDeclaration& decl : declarations) {
        EffectParam param;
        param.type = decl.type;
        param.size = static_cast<std::size_t>(ParamTypeSize(decl.type, decl.count));
        param.offset = offset;
        param.name = decl.name;
        param.minimum = MakeBound(decl.minimum);
        param.maximum = MakeBound(decl.maximum);
        param.defaultValue = MakeBound(decl.defaultValue);
        // No padding is added: "uchar a, dword b" puts b at offset 1 in a 6-byte block. Values may
        // therefore be unaligned and must be accessed bytewise.
        offset += param.size;
        effect.params.push_back(std::move(param));
    }
    return true;
}

}  // namespace

std::unique_ptr<Effect> CreateEffect(EffectType type, std::string_view descriptor,
                                     const EffectVariables& variables)
{
    // Text after a zero byte is ignored; without one, find gives npos and substr keeps everything.
    descriptor = descriptor.substr(0, descriptor.find('\0'));
    descriptor = descriptor.substr(0, Effect::kMaxDescriptor);
    try {
        auto effect = std::make_unique<Effect>();
        effect->type = type;
        effect->descriptor = std::string(descriptor);
        if (!BuildParams(*effect, ParseDescriptor(effect->descriptor)))
            return nullptr;
        // Needs the finished block. For "str" and "bin" the setter returns false, which is ignored
        // here, so they start zero-filled. Defaults are not held to the minimum and maximum.
        for (std::size_t i = 0; i < effect->params.size(); ++i)
            SetParamValue(*effect, i, ParamDefault(*effect, i, variables));
        return effect;
    } catch (const std::bad_alloc&) {
        // Running out of memory looks the same to the caller as an oversized block.
        return nullptr;
    }
}

double ParamValue(const Effect& effect, std::size_t index)
{
    if (index >= effect.params.size())
        return 0.0;
    const EffectParam& param = effect.params[index];
    const std::uint8_t* bytes = effect.block.data() + param.offset;
    switch (param.type) {
    case ParamType::Dword:
    case ParamType::Ulong:
    case ParamType::Uint:
        return static_cast<double>(static_cast<std::uint32_t>(ReadLittle(bytes, 4)));
    case ParamType::Long:
    case ParamType::Int:
        // The signed cast makes FF FF FF FF read as -1, where a dword gives 4294967295.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittle(bytes, 4)));
    case ParamType::Char:
        return static_cast<std::int8_t>(bytes[0]);
    case ParamType::Uchar:
    case ParamType::Bool:
        return bytes[0];
    case ParamType::Float:
        return std::bit_cast<float>(static_cast<std::uint32_t>(ReadLittle(bytes, 4)));
    case ParamType::Double:
    case ParamType::Ldouble:
        return std::bit_cast<double>(ReadLittle(bytes, 8));
    default:
        // "str", "bin" and unknown types have no numeric value; their bytes are not touched.
        return 0.0;
    }
}

bool SetParamValue(Effect& effect, std::size_t index, double value)
{
    if (index >= effect.params.size())
        return false;
    const EffectParam& param = effect.params[index];
    std::uint8_t* bytes = effect.block.data() + param.offset;
    if (IsInteger(param.type)) {
        // Keeps the low bytes only: 300 in a uchar becomes 44, and -1 in a dword becomes
        // 4294967295.
        WriteLittle(bytes, param.size, static_cast<std::uint64_t>(Truncate(value)));
    } else if (param.type == ParamType::Bool) {
        // Tests the untruncated number, so 0.4 counts as true.
        bytes[0] = value != 0.0 ? 1 : 0;
    } else if (param.type == ParamType::Float) {
        WriteLittle(bytes, 4, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
    } else if (param.type == ParamType::Double || param.type == ParamType::Ldouble) {
        WriteLittle(bytes, 8, std::bit_cast<std::uint64_t>(value));
    } else {
        return false;
    }
    return true;
}

double ParamMinimum(const Effect& effect, std::size_t index, const EffectVariables& variables)
{
    return index < effect.params.size() ? BoundValue(effect.params[index].minimum, variables) : 0.0;
}

double ParamMaximum(const Effect& effect, std::size_t index, const EffectVariables& variables)
{
    return index < effect.params.size() ? BoundValue(effect.params[index].maximum, variables) : 0.0;
}

double ParamDefault(const Effect& effect, std::size_t index, const EffectVariables& variables)
{
    return index < effect.params.size() ? BoundValue(effect.params[index].defaultValue, variables)
                                        : 0.0;
}

// Pairs parameters and destinations by position; false only when the effect has no parameters, not
// when the two counts differ.
bool CopyParams(const Effect& effect, std::initializer_list<ParamDestination> destinations)
{
    if (effect.params.empty())
        return false;
    auto destination = destinations.begin();
    for (const EffectParam& param : effect.params) {
        if (destination == destinations.end())
            break;
        const std::uint8_t* source = effect.block.data() + param.offset;
        auto* out = static_cast<std::uint8_t*>(destination->data);
        // A null destination has no room: its parameter is skipped but the slot is still used up.
        const std::size_t room = out ? destination->size : 0;
        if (param.type == ParamType::Str) {
            // At most size - 1 characters and a terminating zero, as a bounded text copy does.
            const std::size_t limit = std::min(param.size, room);
            if (limit > 0) {
                std::size_t length = 0;
                // Reserves the last place for the zero: a 4-byte "abcd" going into 8 bytes arrives
                // as "abc".
                while (length + 1 < limit && source[length] != 0)
                    ++length;
                std::memcpy(out, source, length);
                out[length] = 0;
            }
        } else if (room > 0) {
            // Every other type copies its own size: 1, 4 or 8 bytes, or a "bin" count. An
            // unknown type has no bytes in the block, so nothing is copied for it.
            std::memcpy(out, source, std::min(param.size, room));
        }
        // Moves on even when nothing was copied, so later values keep their places.
        ++destination;
    }
    return true;
}

}  // namespace stillwave
