#include "net/NamedValueList.h"

#include "platform/AsciiCase.h"

#include <algorithm>
#include <cstdio>

namespace stillwave {

namespace {

bool ValidName(std::string_view name)
{
    return !name.empty() && name.size() <= NamedValueList::kMaxNameLength;
}

}  // namespace

std::string NamedValueList::Entry::ValueText() const
{
    if (kind == Kind::Text)
        return text;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(number));
    return digits;
}

NamedValueList::Entry* NamedValueList::Slot(std::string_view name)
{
    for (Entry& entry : entries_) {
        if (EqualsIgnoringAsciiCase(entry.name, name))
            return &entry;
    }
    Entry& added = entries_.emplace_back();
    added.name.assign(name);
    return &added;
}

bool NamedValueList::SetText(std::string_view name, std::string_view value)
{
    if (!ValidName(name))
        return false;
    Entry* entry = Slot(name);
    entry->kind = Kind::Text;
    entry->text.assign(value);
    entry->number = 0;
    return true;
}

bool NamedValueList::SetNumber(std::string_view name, std::uint32_t value)
{
    if (!ValidName(name))
        return false;
    Entry* entry = Slot(name);
    entry->kind = Kind::Number;
    entry->text.clear();
    entry->number = value;
    return true;
}

bool NamedValueList::Remove(std::string_view name)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [name](const Entry& e) { return EqualsIgnoringAsciiCase(e.name, name); });
    if (found == entries_.end())
        return false;
    entries_.erase(found);
    return true;
}

const NamedValueList::Entry* NamedValueList::Find(std::string_view name) const
{
    for (const Entry& entry : entries_) {
        if (EqualsIgnoringAsciiCase(entry.name, name))
            return &entry;
    }
    return nullptr;
}

}  // namespace stillwave
