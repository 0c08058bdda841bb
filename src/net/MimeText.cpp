#include "net/MimeText.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

#include "net/Base64.h"

namespace stillwave {
namespace {

// RFC 5322 asks for lines of 78 characters where the words allow; folding starts only once a
// header line would pass the hard limit, so every header that fits stays as it always was.
constexpr std::size_t kFoldWidth = 78;
// RFC 2047's bound on one encoded word is 75 characters: "=?UTF-8?B?" and "?=" leave 63 for
// Base64, which holds 45 bytes.
constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::size_t kWordBytes = 45;
constexpr std::size_t kQuotedLineLength = 76;
// Percent-encoded characters per RFC 2231 section: keeps each parameter line short.
constexpr std::size_t kSectionLength = 60;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte).
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Splits UTF-8 text into runs of at most `limit` bytes (at least one character each) without
// cutting a character, so that each run decodes on its own.
template <typename Visit>
void ForEachRun(std::string_view text, std::size_t limit, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size()) {
            const std::size_t next =
                std::min(text.size(), end + SequenceLength(static_cast<unsigned char>(text[end])));
            if (next - start > limit && end > start)
                break;
            end = next;
        }
        visit(text.substr(start, end - start));
        start = end;
    }
}

std::string EncodedWords(std::string_view value)
{
    std::string out;
    ForEachRun(value, kWordBytes, [&out](std::string_view run) {
        if (!out.empty())
            out.append("\r\n ");
        out.append(kWordStart).append(Base64::EncodeLine(run)).append(kWordEnd);
    });
    return out;
}

// Folds an ASCII value before blanks so that its lines keep to kFoldWidth where the words allow;
// none when one word alone would pass the hard limit. `used` is what precedes the value on the
// first line ("Subject: ").
std::optional<std::string> FoldBeforeBlanks(std::string_view value, std::size_t used)
{
    std::string out;
    std::size_t lineLength = used;
    bool lineHasWord = false;
    std::size_t position = 0;
    while (position < value.size()) {
        // One piece: the blanks before a word and the word.
        std::size_t end = position;
        while (end < value.size() && IsBlank(value[end]))
            ++end;
        while (end < value.size() && !IsBlank(value[end]))
            ++end;
        const std::string_view piece = value.substr(position, end - position);
        // A fold goes before blanks that a word follows: a continuation line of blanks alone
        // would read as an empty line to some parsers.
        const bool foldable = lineHasWord && IsBlank(piece.front()) && !IsBlank(piece.back());
        if (foldable && lineLength + piece.size() > kFoldWidth) {
            out.append("\r\n");
            lineLength = 0;
        }
        if (lineLength + piece.size() > kMaxMessageLineLength)
            return std::nullopt;
        out.append(piece);
        lineLength += piece.size();
        lineHasWord = true;
        position = end;
    }
    return out;
}

bool IsAttributeCharacter(char c)
{
    constexpr std::string_view kSymbols = "!#$&+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSymbols.find(c) != std::string_view::npos;
}

void AppendHex(std::string& out, unsigned char byte)
{
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 15]);
}

}  // namespace

std::string TextAsUtf8(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(view);  // converting is what sets the error state
    if (!decoder.hasError())
        return std::string(bytes);
    return QString::fromLatin1(view).toStdString();
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string WithCrlfLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.append("\r\n");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string HeaderValueText(std::string_view name, std::string_view value)
{
    const std::size_t used = name.size() + 2;  // "Name: "
    if (IsAscii(value)) {
        if (used + value.size() <= kMaxMessageLineLength)
            return std::string(value);
        if (std::optional<std::string> folded = FoldBeforeBlanks(value, used))
            return *folded;
    }
    return EncodedWords(value);
}

std::string ParameterText(std::string_view attribute, std::string_view value)
{
    // "\t", attribute, "=\"", value, "\";"
    const std::size_t lineLength = 1 + attribute.size() + 2 + value.size() + 2;
    if (IsAscii(value) && lineLength <= kMaxMessageLineLength)
        return std::string(attribute) + "=\"" + std::string(value) + "\"";

    std::string out;
    std::size_t section = 0;
    std::string encoded;
    const auto flush = [&] {
        if (section > 0)
            out.append(";\r\n\t");
        out.append(attribute).append("*").append(std::to_string(section)).append("*=");
        if (section == 0)
            out.append("UTF-8''");
        out.append(encoded);
        encoded.clear();
        ++section;
    };
    ForEachRun(value, 4, [&](std::string_view character) {
        std::string piece;
        for (char c : character) {
            if (IsAttributeCharacter(c)) {
                piece.push_back(c);
            } else {
                piece.push_back('%');
                AppendHex(piece, static_cast<unsigned char>(c));
            }
        }
        if (!encoded.empty() && encoded.size() + piece.size() > kSectionLength)
            flush();
        encoded.append(piece);
    });
    if (!encoded.empty() || section == 0)
        flush();
    return out;
}

std::string QuotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.append("\r\n");
            lineLength = 0;
            ++i;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        const bool lineEndsHere =
            i + 1 == text.size() || (text[i + 1] == '\r' && i + 2 < text.size() &&
                                     text[i + 2] == '\n');
        // Blanks before a line end would be lost in transport; "=" and anything outside
        // printable ASCII are written as "=XX".
        const bool literal = (byte >= 33 && byte <= 126 && c != '=') ||
                             (IsBlank(c) && !lineEndsHere);
        const std::size_t width = literal ? 1 : 3;
        // A soft line break ("=" at the end) keeps each line within 76 characters.
        if (lineLength + width > kQuotedLineLength - 1) {
            out.append("=\r\n");
            lineLength = 0;
        }
        if (literal) {
            out.push_back(c);
        } else {
            out.push_back('=');
            AppendHex(out, byte);
        }
        lineLength += width;
    }
    return out;
}

bool LinesFit(std::string_view text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end - start > kMaxMessageLineLength)
            return false;
        start = end + 2;
    }
    return true;
}

}  // namespace stillwave
