#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

// An ordered list of named values: the headers of a MIME part and the variables of the HTML
// publisher. Names are looked up without regard to case; setting an existing name replaces its
// kind and value in place, a new name goes to the end, so the order of first setting is kept.
class NamedValueList {
public:
    static constexpr std::size_t kMaxNameLength = 255;

    enum class Kind : std::uint32_t { Text = 1, Number = 2 };

    struct Entry {
        std::string name;
        Kind kind = Kind::Text;
        std::string text;          // Kind::Text
        std::uint32_t number = 0;  // Kind::Number

        // The value as it is written out: the text, or the number as unsigned decimal.
        std::string ValueText() const;
    };

    // Both refuse an empty name or one longer than kMaxNameLength.
    bool SetText(std::string_view name, std::string_view value);
    bool SetNumber(std::string_view name, std::uint32_t value);
    bool Remove(std::string_view name);
    void Clear() { entries_.clear(); }

    const Entry* Find(std::string_view name) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

private:
    Entry* Slot(std::string_view name);

    std::vector<Entry> entries_;
};

}  // namespace stillwave
