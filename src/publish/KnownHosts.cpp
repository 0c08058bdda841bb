/*
 * Looks up and records SSH host keys in a known_hosts text file. Find and Trust both start from
 * ReadLines, which parses the file anew on each call, and compare host fields in the form
 * HostField builds. Find compares keys as Base64 text, while Trust writes back the lines of other
 * hosts and appends the new key.
 */
#include "publish/KnownHosts.h"

#include <openssl/evp.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "net/Base64.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"

namespace stillwave {
namespace {

// One line of the file. The text is kept as read, so Trust can write back even lines that
// ParseLine does not interpret.
struct Line {
    std::string text;
    std::vector<std::string> hosts;  // empty for a line that names no host we read
    std::string keyBase64;
};

// Empty parts are dropped, so a run of separators counts as one: "a,,b" gives "a" and "b". At the
// last part, end is the text's size and start moves past it, which ends the loop.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Line ParseLine(std::string text)
{
    Line line;
    line.text = std::move(text);
    std::string_view view = line.text;
    // Only the view is shortened; line.text keeps its '\r', so a file with CRLF line ends keeps
    // them when rewritten.
    if (!view.empty() && view.back() == '\r')
        view.remove_suffix(1);
    std::vector<std::string> fields;
    for (std::string& field : Split(view, ' ')) {
        for (std::string& part : Split(field, '\t'))
            fields.push_back(std::move(part));
    }
    // Comments, hashed names ("|1|...") and markers ("@revoked") are kept but not read.
    if (fields.size() < 3 || fields[0][0] == '#' || fields[0][0] == '|' || fields[0][0] == '@')
        return line;
    line.hosts = Split(fields[0], ',');
    // The type in fields[1] is not used, as the key blob itself begins with the algorithm's name.
    line.keyBase64 = fields[2];
    return line;
}

// The lines of the file; none when it is missing or larger than any real one.
std::vector<Line> ReadLines(const std::string& path)
{
    std::vector<Line> lines;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return lines;
    std::string text;
    std::size_t total = 0;
    while (std::getline(file, text)) {
        // The extra 1 stands for the newline that getline removed. Past the limit, the lines read
        // so far are dropped too, so callers never work on part of a file.
        total += text.size() + 1;
        if (total > KnownHosts::kMaxFileBytes)
            return {};
        lines.push_back(ParseLine(std::move(text)));
    }
    return lines;
}

// Each entry is compared as a whole, so a wildcard pattern is not expanded.
bool NamesHost(const Line& line, std::string_view hostField)
{
    for (const std::string& host : line.hosts) {
        if (EqualsIgnoringAsciiCase(host, hostField))
            return true;
    }
    return false;
}

}  // namespace

std::string HostKey::Type() const
{
    // The blob starts with the algorithm's name as an SSH string: a 32-bit length, the bytes.
    if (blob.size() < 4)
        return {};
    const auto byte = [this](std::size_t i) { return static_cast<std::uint8_t>(blob[i]); };
    // Big-endian: the bytes 00 00 00 0B give 11, the length of "ssh-ed25519", which then follows
    // at offset 4.
    const std::uint32_t length = (std::uint32_t(byte(0)) << 24) | (std::uint32_t(byte(1)) << 16) |
                                 (std::uint32_t(byte(2)) << 8) | std::uint32_t(byte(3));
    // The subtraction cannot wrap, as blobs under 4 bytes have already returned.
    if (length == 0 || length > 64 || length > blob.size() - 4)
        return {};
    return blob.substr(4, length);
}

std::string HostKey::Fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(blob.data(), blob.size(), digest, &length, EVP_sha256(), nullptr);
    std::string encoded =
        Base64::EncodeLine(std::string_view(reinterpret_cast<const char*>(digest), length));
    // A SHA-256 digest of 32 bytes encodes to 44 characters, one of them '='; 43 remain.
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    return "SHA256:" + encoded;
}

std::string KnownHosts::HostField(std::string_view host, long port)
{
    // A port of zero or less counts as the default; 2222 gives "[host]:2222".
    if (port == 22 || port <= 0)
        return std::string(host);
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

KnownHosts::Check KnownHosts::Find(std::string_view hostField, const HostKey& key) const
{
    const std::string offered = Base64::EncodeLine(key.blob);
    Check check;
    for (const Line& line : ReadLines(path_)) {
        if (!NamesHost(line, hostField))
            continue;
        if (line.keyBase64 == offered)
            return {Match::Known, {}};
        // A host may have several lines, so the search goes on after a different key: a later
        // match still returns Known. The fingerprint reported is that of the first differing key.
        if (check.match == Match::Unknown)
            check = {Match::Changed, HostKey{Base64::Decode(line.keyBase64)}.Fingerprint()};
    }
    return check;
}

bool KnownHosts::Trust(std::string_view hostField, const HostKey& key, std::string* reason) const
{
    std::string text;
    for (const Line& line : ReadLines(path_)) {
        // Comments, hashed names and markers have an empty host list, so they are always carried
        // over.
        if (!NamesHost(line, hostField))
            text += line.text + "\n";
    }
    text += std::string(hostField) + " " + key.Type() + " " + Base64::EncodeLine(key.blob) + "\n";
    return AtomicFile::Write(path_, text, AtomicFile::Access::Shared, reason);
}

}  // namespace stillwave
