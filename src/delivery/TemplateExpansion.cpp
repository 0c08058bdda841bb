#include "delivery/TemplateExpansion.h"

#include "net/NamedValueList.h"

#include <algorithm>

namespace stillwave {
namespace {

constexpr std::string_view kMarker = "<!--$$$";

// Blanks, control bytes and anything past the tilde separate a name from what follows.
bool IsSeparator(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte > '~';
}

// The five characters that can end a text or a quoted attribute value, or start markup, as
// character references; everything else as it is.
void AppendHtmlEscaped(std::string_view value, std::string& out)
{
    for (char c : value) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'': out.append("&#39;"); break;
        default: out.push_back(c); break;
        }
    }
}

}  // namespace

void ExpandTemplate(std::string_view text, const NamedValueList& variables, std::string& out)
{
    std::size_t at = 0;
    for (;;) {
        std::size_t marker = text.find(kMarker, at);
        // A marker must leave something after it to count.
        if (marker != std::string_view::npos && text.size() - marker <= kMarker.size())
            marker = std::string_view::npos;
        if (marker == std::string_view::npos) {
            out.append(text.substr(at));
            return;
        }
        out.append(text.substr(at, marker - at));

        std::size_t pos = marker + kMarker.size();
        while (pos < text.size() && IsSeparator(text[pos]))
            ++pos;
        if (pos == text.size())
            return;
        const std::size_t nameStart = pos;
        while (pos < text.size() && !IsSeparator(text[pos]) && text[pos] != '>')
            ++pos;
        const std::string_view name =
            text.substr(nameStart, std::min(pos - nameStart, kMaxTemplateNameLength));

        const std::size_t close = text.find('>', pos);
        at = close == std::string_view::npos ? text.size() : close + 1;
        if (const NamedValueList::Entry* entry = variables.Find(name))
            AppendHtmlEscaped(entry->ValueText(), out);
    }
}

}  // namespace stillwave
