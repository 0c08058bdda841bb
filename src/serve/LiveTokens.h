#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stillwave {

class ConfigTree;

// The access tokens of the live view server: group "Live Tokens" of the profile, one entry per
// token, its label as the key and the token as the value, so they are kept only in the
// enciphered profile. Tokens are made here, from the system's random source, never typed in.
class LiveTokens {
public:
    static constexpr std::size_t kTokenBytes = 16;  // 128 bits, written as 32 hex digits
    static constexpr std::size_t kMaxLabelBytes = 64;

    struct Token {
        std::string label;
        std::string value;
    };

    // Every token stored; entries whose value is not a token of ours are passed over.
    static std::vector<Token> Read(const ConfigTree& tree);
    // A new token under `label`, stored in the tree (a label in use gets a new token). None,
    // with the reason, for a label that is empty, too long or holds a control character or '/',
    // or when the random source fails.
    static std::optional<std::string> Add(ConfigTree& tree, std::string_view label,
                                          std::string* problem);
    // Removes the token of `label`; false when there is none.
    static bool Revoke(ConfigTree& tree, std::string_view label);

    // Whether `candidate` is one of `tokens`, in time that does not depend on where it differs.
    static bool Matches(const std::vector<Token>& tokens, std::string_view candidate);
    // Random bytes as lower-case hex digits; none when the random source fails.
    static std::optional<std::string> RandomHex(std::size_t bytes);
    static bool LooksLikeToken(std::string_view value);
};

}  // namespace stillwave
