#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// Value types of the parameter descriptor language. The codes are part of no stored format but
// are kept stable anyway; Unknown stands for any type word the language does not know.
enum class ParamType : std::uint32_t {
    Unknown = 0,
    Dword = 1,
    Str = 2,
    Bin = 3,
    Long = 4,
    Ulong = 5,
    Int = 6,
    Uint = 7,
    Char = 8,
    Uchar = 9,
    Bool = 10,
    Float = 11,
    Double = 12,
    Ldouble = 13,
};

// The type for a type word, compared without regard to ASCII case.
ParamType ParamTypeFromWord(std::string_view word);
// Bytes a value of the type takes in a parameter block; "str" and "bin" take their count.
std::uint64_t ParamTypeSize(ParamType type, std::uint64_t count);

// One declaration as written: "type[count] name <minimum, maximum, default>". Texts are cut to
// kMaxParamText characters; a text left out is empty.
struct ParamDeclaration {
    ParamType type = ParamType::Unknown;
    std::uint64_t count = 0;   // the bracketed count as a decimal integer, 0 when absent
    std::string name;
    std::string minimum;
    std::string maximum;
    std::string defaultValue;
};

inline constexpr std::size_t kMaxParamText = 127;

// Splits a descriptor into its declarations. Accepts any bytes: unknown words, stray brackets
// and missing closers are read as far as they go; parsing stops at the end of the text.
std::vector<ParamDeclaration> ParseDescriptor(std::string_view descriptor);

// A value text as a number: the decimal floating-point number at its start, read the same in
// every locale; 0 when the text does not start with one.
double ParseParamNumber(std::string_view text);

}  // namespace stillwave
