#pragma once

#include <cstddef>
#include <string_view>

namespace stillwave {

class ConfigTree;
struct ConfigGroup;

// Reads configuration text line by line into a tree through its public operations. Any bytes
// are accepted: lines that cannot be read are skipped, and nothing is read outside the text.
// The caller holds the tree's lock and has cleared the tree when replacing it.
//
// Beside reading, the parser tells whether the text is intact: every line is one the writer
// could have produced (blanks at most before it, nothing a rule would skip after it, escapes
// complete, no zero bytes, no entry without a group) and the text ends with an LF. A saved
// file always does; a cut or overwritten one almost never.
class ConfigParser {
public:
    explicit ConfigParser(ConfigTree& tree) : tree_(tree) {}

    // True when the text is intact. An entry line cut at the end of the data (no line end after
    // it) is never stored.
    bool Parse(std::string_view text);

private:
    void ParseLine(std::string_view line, bool atDataEnd);
    void ParseGroupLine(std::string_view line);
    void ParseEntryLine(std::string_view line, bool atDataEnd);
    void Damaged() { intact_ = false; }

    ConfigTree& tree_;
    ConfigGroup* current_ = nullptr;  // none until the first group line
    bool intact_ = true;
};

}  // namespace stillwave
