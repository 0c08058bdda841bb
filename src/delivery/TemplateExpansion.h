#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stillwave {

class NamedValueList;

// A page template's variable tags, written as <!--$$$ Name -->, are replaced by the variables'
// values; everything else is copied unchanged.
//
// The marker "<!--$$$" counts only where more than its seven characters remain. After it, blanks
// and control or non-ASCII bytes are skipped (the template ending there ends the output), then
// the name runs up to the first such byte or ">" (only its first kMaxNameLength characters count),
// and everything up to and including the next ">" is dropped: without one, the rest of the
// template goes. The first variable of that name (any case) is written in the tag's place; an
// unknown name writes nothing. <!--$$$Title--> takes the hyphens into the name and so matches no
// variable.
//
// Values are text, never markup: & < > " and ' are written as character references, so a value
// reads as itself in a page's text and in a quoted attribute value, and cannot end either. Inside
// <style> or <script> a browser does not read references, so templates keep tags out of them
// (a style attribute takes the values a style sheet needs).
inline constexpr std::size_t kMaxTemplateNameLength = 1023;

void ExpandTemplate(std::string_view text, const NamedValueList& variables, std::string& out);

}  // namespace stillwave
