#include "effects/DescriptorParser.h"

#include <array>
#include <cstdlib>
#include <locale.h>

#include "platform/AsciiCase.h"

namespace stillwave {

namespace {

struct TypeWord {
    const char* word;
    ParamType type;
};

constexpr std::array<TypeWord, 13> kTypeWords{{
    {"dword", ParamType::Dword},   {"str", ParamType::Str},       {"bin", ParamType::Bin},
    {"long", ParamType::Long},     {"ulong", ParamType::Ulong},   {"int", ParamType::Int},
    {"uint", ParamType::Uint},     {"char", ParamType::Char},     {"uchar", ParamType::Uchar},
    {"bool", ParamType::Bool},     {"float", ParamType::Float},   {"double", ParamType::Double},
    {"ldouble", ParamType::Ldouble},
}};

// Counts above this read as this; no block could hold them anyway.
constexpr std::uint64_t kMaxCount = 0xFFFFFFFFu;

bool IsDelimiter(unsigned char c)
{
    return c == ',' || c == '<' || c == '>' || c == '[' || c == ']';
}

// Spaces, control characters and bytes from 127 upward separate tokens.
bool IsSpace(unsigned char c)
{
    return c <= 32 || c >= 127;
}

bool IsTokenChar(unsigned char c)
{
    return c >= 33 && c <= 126 && !IsDelimiter(c);
}

bool IsNameChar(unsigned char c)
{
    return c >= 32 && c <= 126 && !IsDelimiter(c);
}

std::string Bounded(std::string_view text)
{
    return std::string(text.substr(0, kMaxParamText));
}

// A decimal integer at the start of a count text; a negative count is no count.
std::uint64_t ParseCount(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (value > kMaxCount)
            value = kMaxCount;
    }
    return negative ? 0 : value;
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    unsigned char Peek() const { return static_cast<unsigned char>(text_[pos_]); }
    bool At(char c) const { return !AtEnd() && text_[pos_] == c; }
    void Advance() { ++pos_; }

    void SkipSpaces()
    {
        while (!AtEnd() && IsSpace(Peek()))
            ++pos_;
    }
    void SkipSpacesAndCommas()
    {
        while (!AtEnd() && (IsSpace(Peek()) || Peek() == ','))
            ++pos_;
    }
    // Leaves the cursor on the first of the stops, or at the end.
    void SkipUntil(std::string_view stops)
    {
        while (!AtEnd() && stops.find(text_[pos_]) == std::string_view::npos)
            ++pos_;
    }
    template <typename Pred>
    std::string_view TakeWhile(Pred pred)
    {
        const std::size_t start = pos_;
        while (!AtEnd() && pred(Peek()))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::string TakeName(Cursor& cursor)
{
    std::string_view name = cursor.TakeWhile(IsNameChar);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return Bounded(name);
}

// Reads the values after "<" up to and including ">". One value is the maximum; two are the
// minimum and maximum; three add the default; a fourth is read and ignored, later ones skipped.
void TakeValues(Cursor& cursor, ParamDeclaration& decl)
{
    std::vector<std::string> values;
    while (!cursor.AtEnd()) {
        cursor.SkipSpaces();
        std::string_view text = cursor.TakeWhile(IsTokenChar);
        values.push_back(Bounded(text));
        cursor.SkipSpaces();
        // Anything else inside the brackets belongs to this value and is dropped.
        cursor.SkipUntil(",>");
        if (!cursor.At(',') || values.size() == 4)
            break;
        cursor.Advance();
    }
    cursor.SkipUntil(">");
    if (values.size() == 1) {
        decl.maximum = values[0];
    } else if (values.size() >= 2) {
        decl.minimum = values[0];
        decl.maximum = values[1];
        if (values.size() >= 3)
            decl.defaultValue = values[2];
    }
}

// Reads one declaration; the cursor stands on its first character. Whatever ends it early, the
// rest up to the next comma is skipped, so every declaration consumes at least one character.
ParamDeclaration TakeDeclaration(Cursor& cursor)
{
    ParamDeclaration decl;
    decl.type = ParamTypeFromWord(cursor.TakeWhile(IsTokenChar));
    cursor.SkipSpaces();
    if (cursor.At('[')) {
        cursor.Advance();
        cursor.SkipSpaces();
        decl.count = ParseCount(cursor.TakeWhile(IsTokenChar));
        cursor.SkipUntil("]");
        if (!cursor.AtEnd())
            cursor.Advance();
        cursor.SkipSpaces();
    }
    if (!cursor.AtEnd() && !cursor.At(',')) {
        decl.name = TakeName(cursor);
        cursor.SkipSpaces();
        if (cursor.At('<')) {
            cursor.Advance();
            TakeValues(cursor, decl);
        }
    }
    cursor.SkipUntil(",");
    return decl;
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The length of the decimal number at the start of text: sign, digits, point, digits, and an
// exponent only when digits follow it. 0 when no digit is found.
std::size_t DecimalPrefix(std::string_view text)
{
    auto digits = [&text](std::size_t i) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i;
    };
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t intStart = i;
    i = digits(i);
    bool any = i > intStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = i + 1;
        const std::size_t fracEnd = digits(fracStart);
        if (any || fracEnd > fracStart) {
            any = any || fracEnd > fracStart;
            i = fracEnd;
        }
    }
    if (!any)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t expEnd = digits(e);
        if (expEnd > e)
            i = expEnd;
    }
    return i;
}

}  // namespace

ParamType ParamTypeFromWord(std::string_view word)
{
    for (const TypeWord& entry : kTypeWords) {
        if (EqualsIgnoringAsciiCase(word, entry.word))
            return entry.type;
    }
    return ParamType::Unknown;
}

std::uint64_t ParamTypeSize(ParamType type, std::uint64_t count)
{
    switch (type) {
    case ParamType::Str:
    case ParamType::Bin:
        return count;
    case ParamType::Char:
    case ParamType::Uchar:
    case ParamType::Bool:
        return 1;
    case ParamType::Double:
    case ParamType::Ldouble:
        return 8;
    case ParamType::Unknown:
        return 0;
    default:
        return 4;
    }
}

std::vector<ParamDeclaration> ParseDescriptor(std::string_view descriptor)
{
    std::vector<ParamDeclaration> declarations;
    Cursor cursor(descriptor);
    for (;;) {
        cursor.SkipSpacesAndCommas();
        if (cursor.AtEnd())
            break;
        declarations.push_back(TakeDeclaration(cursor));
    }
    return declarations;
}

double ParseParamNumber(std::string_view text)
{
    const std::size_t length = DecimalPrefix(text);
    if (length == 0)
        return 0.0;
    const std::string number(text.substr(0, length));
    const locale_t locale = CLocale();
    return locale ? strtod_l(number.c_str(), nullptr, locale) : std::strtod(number.c_str(), nullptr);
}

}  // namespace stillwave
