/*
 * Makes, stores, lists, revokes and checks access tokens, which are kept as text entries in one
 * group of a ConfigTree. Add draws a token with RandomHex and stores it under a label it has
 * checked; Read gives back the entries that pass LooksLikeToken, and Matches looks for a candidate
 * in such a list. Nothing is held between calls: a list from Read is a copy and does not follow
 * later changes to the tree.
 */
#include "serve/LiveTokens.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "platform/AsciiCase.h"

#include <sys/random.h>

#include <cerrno>

namespace stillwave {

namespace {

bool LabelUsable(std::string_view label, std::string* problem)
{
    const auto refuse = [problem](const char* why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (label.empty())
        return refuse("a token needs a label");
    // Bytes are counted, not characters: a label of 40 two-byte UTF-8 letters has 80 and is
    // refused.
    if (label.size() > LiveTokens::kMaxLabelBytes)
        return refuse("a token's label is at most 64 bytes long");
    for (const char c : label) {
        // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative, fall
        // below 0x20 and be refused as a control character.
        const auto byte = static_cast<unsigned char>(c);
        // '/' would split the command line's GROUP/NAME; '=' its NAME=VALUE.
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '=')
            return refuse("a token's label cannot hold a control character, '/' or '='");
    }
    return true;
}

}  // namespace

bool LiveTokens::LooksLikeToken(std::string_view value)
{
    if (value.size() != 2 * kTokenBytes)
        return false;
    // Upper-case digits fail as well, since RandomHex writes lower case.
    for (const char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::vector<LiveTokens::Token> LiveTokens::Read(const ConfigTree& tree)
{
    std::vector<Token> tokens;
    tree.ForEachGroup([&tokens](const ConfigGroup& group) {
        if (!EqualsIgnoringAsciiCase(group.name, kLiveTokensGroup))
            return;
        for (const ConfigEntry& entry : group.entries) {
            std::string value = entry.block;
            // A text entry holds its terminating zero.
            if (const std::size_t end = value.find('\0'); end != std::string::npos)
                value.resize(end);
            if (LooksLikeToken(value))
                tokens.push_back({entry.name, std::move(value)});
        }
    });
    return tokens;
}

std::optional<std::string> LiveTokens::RandomHex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    std::size_t filled = 0;
    while (filled < bytes) {
        // getrandom may deliver fewer bytes than asked for, so each round asks for the rest only;
        // a call interrupted by a signal is made again.
        const ssize_t got = getrandom(raw.data() + filled, bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes);
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        // The high half goes first: 0xA7 becomes "a7" and 0x05 becomes "05", so the text has two
        // digits for each byte.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 15]);
    }
    return hex;
}

std::optional<std::string> LiveTokens::Add(ConfigTree& tree, std::string_view label,
                                           std::string* problem)
{
    if (!LabelUsable(label, problem))
        return std::nullopt;
    std::optional<std::string> token = RandomHex(kTokenBytes);
    if (!token) {
        if (problem)
            *problem = "the system's random source cannot be read";
        return std::nullopt;
    }
    if (!tree.SetString(kLiveTokensGroup, label, std::string_view(*token))) {
        if (problem)
            *problem = "the token cannot be stored";
        return std::nullopt;
    }
    return token;
}

bool LiveTokens::Revoke(ConfigTree& tree, std::string_view label)
{
    // The tree removes groups, not single entries: the group is written again without it.
    std::vector<std::pair<std::string, std::string>> kept;
    bool found = false;
    tree.ForEachGroup([&](const ConfigGroup& group) {
        if (!EqualsIgnoringAsciiCase(group.name, kLiveTokensGroup))
            return;
        for (const ConfigEntry& entry : group.entries) {
            if (EqualsIgnoringAsciiCase(entry.name, label)) {
                found = true;
                continue;
            }
            // Kept entries are copied whatever their value, even one that Read would pass over, so
            // revoking one label does not drop them.
            std::string value = entry.block;
            if (const std::size_t end = value.find('\0'); end != std::string::npos)
                value.resize(end);
            kept.emplace_back(entry.name, std::move(value));
        }
    });
    // Up to here the tree was only read, so an unknown label leaves it as it was.
    if (!found)
        return false;
    tree.DeleteGroup(std::string_view(kLiveTokensGroup));
    for (const auto& [name, value] : kept)
        tree.SetString(kLiveTokensGroup, name, std::string_view(value));
    return true;
}

bool LiveTokens::Matches(const std::vector<Token>& tokens, std::string_view candidate)
{
    bool found = false;
    for (const Token& token : tokens) {
        // Every token is compared whole, so the time taken tells nothing of a near miss.
        unsigned difference = token.value.size() != candidate.size() ? 1u : 0u;
        // The loop runs over the stored length and takes 0 for bytes the candidate lacks; the
        // length test above has already marked such a candidate as different, so this filling
        // cannot produce a match.
        for (std::size_t i = 0; i < token.value.size(); ++i)
            difference |= static_cast<unsigned char>(token.value[i]) ^
                          static_cast<unsigned char>(i < candidate.size() ? candidate[i] : 0);
        found |= difference == 0;
    }
    return found;
}

}  // namespace stillwave
