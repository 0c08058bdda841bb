#pragma once

#include <set>
#include <string>

namespace stillwave::test {

// The names in a folder the server wrote, "." and ".." left out; empty when there is none.
std::set<std::string> NamesIn(const std::string& folder);

}  // namespace stillwave::test
