#pragma once

#include <set>
#include <string>
#include <string_view>

namespace stillwave::test {

// The names in a folder the server wrote, "." and ".." left out; empty when there is none.
std::set<std::string> NamesIn(const std::string& folder);

// A script of tests/publish.
std::string PublishScript(const std::string& name);

// The lower-case hexadecimal SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);

// A picture-sized block with every byte value, so nothing is taken for text on the way.
std::string TestPicture(std::size_t size = 70000);

}  // namespace stillwave::test
