#pragma once

#include <cstddef>
#include <string_view>

namespace stillwave {

class ConfigTree;
struct ConfigGroup;

// Reads configuration text line by line into a tree through its public operations. Any bytes
// are accepted: lines that cannot be read are skipped, and nothing is read outside the text.
// The caller holds the tree's lock and has cleared the tree when replacing it.
class ConfigParser {
public:
    explicit ConfigParser(ConfigTree& tree) : tree_(tree) {}

    void Parse(std::string_view text);

private:
    // atDataEnd: the line is the last one and no line end follows it.
    void ParseLine(std::string_view line, bool atDataEnd);
    void ParseGroupLine(std::string_view line);
    void ParseEntryLine(std::string_view line, bool atDataEnd);

    ConfigTree& tree_;
    ConfigGroup* current_ = nullptr;  // none until the first group line
};

}  // namespace stillwave
