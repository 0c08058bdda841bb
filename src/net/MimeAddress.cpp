#include "net/MimeAddress.h"

#include <algorithm>

namespace stillwave {

namespace {

// The lexical pieces of an address list (RFC 5322, 3.2). Blanks, folds and comments only
// separate them and leave no token.
enum class TokenKind {
    Atom,     // a run of atext
    Quoted,   // a quoted string; `text` holds its content without the quoting
    Literal,  // a domain literal with its brackets
    Special,  // one of < > @ , ; : .
};

struct Token {
    TokenKind kind;
    std::string text;
    std::size_t begin = 0;  // where it was written: [begin, end) of the list's text
    std::size_t end = 0;
    bool Is(char special) const
    {
        return kind == TokenKind::Special && text.size() == 1 && text[0] == special;
    }
    bool IsWord() const { return kind == TokenKind::Atom || kind == TokenKind::Quoted; }
};

using Tokens = std::vector<Token>;

// atext, and any byte past ASCII, so that names in UTF-8 read as words; an address made of
// such bytes is refused where it is checked.
bool IsAtomCharacter(char c)
{
    constexpr std::string_view kSymbols = "!#$%&'*+-/=?^_`{|}~";
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           byte >= 0x80 || kSymbols.find(c) != std::string_view::npos;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    bool Run(Tokens* tokens, std::string* problem)
    {
        while (at_ < text_.size() && problem_.empty())
            Next(tokens);
        if (problem != nullptr)
            *problem = problem_;
        return problem_.empty();
    }

private:
    void Next(Tokens* tokens)
    {
        const char c = text_[at_];
        if (SkipBlank())
            return;
        if (c == '(') {
            SkipComment();
        } else if (c == '"') {
            ReadQuoted(tokens);
        } else if (c == '[') {
            ReadLiteral(tokens);
        } else if (std::string_view("<>@,;:.").find(c) != std::string_view::npos) {
            ++at_;
            Push(tokens, TokenKind::Special, std::string(1, c), at_ - 1);
        } else if (IsAtomCharacter(c)) {
            const std::size_t begin = at_;
            while (at_ < text_.size() && IsAtomCharacter(text_[at_]))
                ++at_;
            Push(tokens, TokenKind::Atom, std::string(text_.substr(begin, at_ - begin)), begin);
        } else {
            Refuse(IsControl(c) ? "a control character" : "a stray \"" + std::string(1, c) + "\"");
        }
    }

    // A blank, or a fold: CR LF followed by a blank (RFC 5322, 3.2.2). Any other CR or LF is a
    // line break, which a header value cannot hold: it would start a header of its own.
    bool SkipBlank()
    {
        if (IsBlank(text_[at_])) {
            ++at_;
            return true;
        }
        if (text_.compare(at_, 2, "\r\n") == 0 && at_ + 2 < text_.size() &&
            IsBlank(text_[at_ + 2])) {
            at_ += 3;
            return true;
        }
        if (text_[at_] == '\r' || text_[at_] == '\n') {
            Refuse("a line break");
            return true;
        }
        return false;
    }

    // Comments nest and may hold quoted pairs; "(a (b) c)" is one comment.
    void SkipComment()
    {
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\\' && at_ + 1 < text_.size() && !IsControl(text_[at_ + 1])) {
                at_ += 2;
                continue;
            }
            if (SkipBlank()) {
                if (!problem_.empty())
                    return;
                continue;
            }
            if (IsControl(c))
                return Refuse("a control character");
            ++at_;
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return;
        }
        Refuse("an unclosed comment");
    }

    void ReadQuoted(Tokens* tokens)
    {
        std::string content;
        const std::size_t begin = at_++;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                Push(tokens, TokenKind::Quoted, std::move(content), begin);
                return;
            }
            if (c == '\\' && at_ + 1 < text_.size() && !IsControl(text_[at_ + 1])) {
                content.push_back(text_[at_ + 1]);
                at_ += 2;
                continue;
            }
            if (c == '\r' || c == '\n') {
                SkipBlank();  // a fold, or refused
                if (!problem_.empty())
                    return;
                content.push_back(text_[at_ - 1]);  // a fold unfolds to its blank
                continue;
            }
            if (IsControl(c))
                return Refuse("a control character");
            content.push_back(c);
            ++at_;
        }
        Refuse("an unclosed quote");
    }

    void ReadLiteral(Tokens* tokens)
    {
        const std::size_t begin = at_++;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == ']') {
                Push(tokens, TokenKind::Literal, std::string(text_.substr(begin, at_ - begin)),
                     begin);
                return;
            }
            if (c == '[' || c == '\\' || IsBlank(c) || IsControl(c) ||
                static_cast<unsigned char>(c) >= 0x80) {
                --at_;
                return Refuse("a \"[\" that is no domain literal");
            }
        }
        Refuse("an unclosed \"[\"");
    }

    void Push(Tokens* tokens, TokenKind kind, std::string text, std::size_t begin) const
    {
        tokens->push_back({kind, std::move(text), begin, at_});
    }

    void Refuse(std::string problem)
    {
        if (problem_.empty())
            problem_ = std::move(problem);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string problem_;
};

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsDotAtom(std::string_view text)
{
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) {
                           return c == '.' ||
                                  (IsAtomCharacter(c) && static_cast<unsigned char>(c) < 0x80);
                       });
}

// The local part of word *("." word): a dot-atom when it can be one, else one quoted string of
// printable ASCII ("a"."b" and "a.b" are the same local part).
bool LocalPartOf(Tokens::const_iterator begin, Tokens::const_iterator end, std::string* local)
{
    std::string content;
    bool expectWord = true;
    for (auto token = begin; token != end; ++token, expectWord = !expectWord) {
        if (expectWord != token->IsWord() || (!expectWord && !token->Is('.')))
            return false;
        content += token->text;
    }
    if (expectWord || !IsAscii(content))
        return false;
    if (IsDotAtom(content)) {
        *local = content;
    } else {
        // What SMTP allows in a quoted local part: printable ASCII and the space.
        if (std::any_of(content.begin(), content.end(), [](char c) { return c < ' ' || c == 0x7F; }))
            return false;
        local->assign("\"");
        for (char c : content) {
            if (c == '"' || c == '\\')
                local->push_back('\\');
            local->push_back(c);
        }
        local->push_back('"');
    }
    return local->size() <= kMaxLocalPartLength;
}

bool DomainOf(Tokens::const_iterator begin, Tokens::const_iterator end, std::string* domain)
{
    if (end - begin == 1 && begin->kind == TokenKind::Literal) {
        *domain = begin->text;
    } else {
        domain->clear();
        bool expectAtom = true;
        for (auto token = begin; token != end; ++token, expectAtom = !expectAtom) {
            if (expectAtom ? token->kind != TokenKind::Atom : !token->Is('.'))
                return false;
            domain->append(token->text);
        }
        if (expectAtom || !IsDotAtom(*domain))
            return false;
    }
    return domain->size() <= kMaxDomainLength;
}

// local-part "@" domain, over exactly these tokens.
bool AddressOf(Tokens::const_iterator begin, Tokens::const_iterator end, MailAddress* address)
{
    const auto at = std::find_if(begin, end, [](const Token& token) { return token.Is('@'); });
    return at != end && LocalPartOf(begin, at, &address->local) &&
           DomainOf(at + 1, end, &address->domain);
}

class ListParser {
public:
    ListParser(std::string_view text, const Tokens& tokens, std::vector<MailAddress>* addresses)
        : text_(text), tokens_(tokens), addresses_(addresses)
    {
    }

    bool Run(std::string* problem)
    {
        auto element = tokens_.begin();
        for (auto token = tokens_.begin(); token != tokens_.end() && problem_.empty();) {
            if (token->Is(',') || token->Is(';')) {
                ReadBare(element, token);
                if (token->Is(';'))
                    inGroup_ = false;
                element = ++token;
            } else if (token->Is(':')) {
                if (inGroup_)
                    problem_ = "a group inside a group";
                inGroup_ = true;
                element = ++token;  // the group's name is no address
            } else if (token->Is('<')) {
                token = ReadAngle(token);
                element = token;  // what came before was the display name
            } else if (token->Is('>')) {
                problem_ = "a \">\" without \"<\"";
            } else {
                ++token;
            }
        }
        ReadBare(element, tokens_.end());
        if (problem != nullptr)
            *problem = problem_;
        return problem_.empty();
    }

private:
    // "<" addr-spec ">": returns the token after the ">".
    Tokens::const_iterator ReadAngle(Tokens::const_iterator open)
    {
        const auto close = std::find_if(open + 1, tokens_.end(), [](const Token& token) {
            return token.Is('>') || token.Is('<');
        });
        if (close == tokens_.end() || !close->Is('>')) {
            problem_ = "an unclosed \"<\"";
            return tokens_.end();
        }
        Add(open + 1, close, open, close + 1);
        return close + 1;
    }

    // Bare addresses, one after another. A word that follows another without a dot between
    // them starts a new run; a run without "@" is a name and is skipped, one with an "@" must
    // be an address.
    void ReadBare(Tokens::const_iterator begin, Tokens::const_iterator end)
    {
        if (!problem_.empty())
            return;
        while (begin != end) {
            auto runEnd = begin + 1;
            while (runEnd != end && !(IsWordLike(*runEnd) && IsWordLike(*(runEnd - 1))))
                ++runEnd;
            if (std::any_of(begin, runEnd, [](const Token& token) { return token.Is('@'); }))
                Add(begin, runEnd, begin, runEnd);
            begin = runEnd;
        }
    }

    static bool IsWordLike(const Token& token)
    {
        return token.IsWord() || token.kind == TokenKind::Literal;
    }

    // The address of [begin, end); a refusal shows the text of [shownBegin, shownEnd).
    void Add(Tokens::const_iterator begin, Tokens::const_iterator end,
             Tokens::const_iterator shownBegin, Tokens::const_iterator shownEnd)
    {
        if (!problem_.empty())
            return;
        MailAddress address;
        if (AddressOf(begin, end, &address)) {
            addresses_->push_back(std::move(address));
        } else {
            const std::size_t from = shownBegin->begin;
            problem_ = "\"" + std::string(text_.substr(from, (shownEnd - 1)->end - from)) +
                       "\" is not an address";
        }
    }

    std::string_view text_;
    const Tokens& tokens_;
    std::vector<MailAddress>* addresses_;
    bool inGroup_ = false;
    std::string problem_;
};

}  // namespace

bool ParseAddressList(std::string_view text, std::vector<MailAddress>* addresses,
                      std::string* problem)
{
    std::vector<MailAddress> found;
    Tokens tokens;
    const bool read = Tokenizer(text).Run(&tokens, problem) &&
                      ListParser(text, tokens, &found).Run(problem);
    if (addresses != nullptr)
        *addresses = read ? std::move(found) : std::vector<MailAddress>();
    return read;
}

std::string FormatAddressList(std::string_view text, std::string_view separator)
{
    std::vector<MailAddress> addresses;
    ParseAddressList(text, &addresses);
    std::string list;
    for (const MailAddress& address : addresses) {
        if (!list.empty())
            list.append(separator);
        list.append("<").append(address.Text()).append(">");
    }
    return list;
}

}  // namespace stillwave
