/*
 * Splits T-SQL into tokens by looking at one or two characters at each position and letting the
 * matching branch find the end. Tokens are views into the source, so that text must outlive them;
 * quotes and prefixes stay in the view, and name() and stringValue() decode them on demand. Each
 * pass of the loop moves forward by at least one character, so it ends on any input.
 */
#include "database/tsql_tokenizer.h"

#include <algorithm>
#include <cctype>

#include "text/case_fold.h"

namespace torvane {

// A quoted name never matches, so [select] is not mistaken for the keyword.
bool SqlToken::isWord(std::string_view word) const {
    return kind == Word && text::equalsNoCase(text, word);
}

std::string SqlToken::name() const {
    if (kind != QuotedName || text.size() < 2) return std::string(text);
    char close = text.front() == '[' ? ']' : '"';
    std::string out;
    // The last character goes only if it is the closing mark: "[ab" still gives "ab". A doubled
    // mark is halved below, so "[a]]b]" gives "a]b".
    std::string_view inner = text.substr(1, text.size() - (text.back() == close ? 2 : 1));
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
    }
    return out;
}

std::string SqlToken::stringValue() const {
    std::string_view t = text;
    // A String token starts with its quote unless it has the prefix, so a leading N here is never
    // part of the value. N'it''s' ends up as it's.
    if (!t.empty() && (t.front() == 'N' || t.front() == 'n')) t.remove_prefix(1);
    if (!t.empty()) t.remove_prefix(1);
    if (!t.empty() && t.back() == '\'') t.remove_suffix(1);
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        out += t[i];
        if (t[i] == '\'' && i + 1 < t.size() && t[i + 1] == '\'') ++i;
    }
    return out;
}

namespace {

// Bytes from 0x80 up count as letters, which keeps a name in UTF-8 in one piece. The unsigned
// parameter matters: isalpha is undefined for negative values other than EOF.
bool isWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '@' || c == '#' || c >= 0x80;
}
bool isWordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '@' || c == '#' || c == '$' || c >= 0x80;
}

// Returns the index just past the closing mark, or the end of the text if there is none.
size_t skipQuoted(std::string_view s, size_t i, char close) {
    // `i` is just past the opening quote; a doubled close quote stays inside.
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

}  // namespace

std::vector<SqlToken> tokenizeSql(std::string_view s) {
    std::vector<SqlToken> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
            continue;
        }
        SqlToken t;
        t.offset = i;
        size_t end;
        // Must come before the word branch, which would otherwise take the N as a name.
        if ((c == 'N' || c == 'n') && i + 1 < s.size() && s[i + 1] == '\'') {
            t.kind = SqlToken::String;
            end = skipQuoted(s, i + 2, '\'');
        } else if (c == '\'') {
            t.kind = SqlToken::String;
            end = skipQuoted(s, i + 1, '\'');
        } else if (c == '[') {
            t.kind = SqlToken::QuotedName;
            end = skipQuoted(s, i + 1, ']');
        } else if (c == '"') {
            t.kind = SqlToken::QuotedName;
            end = skipQuoted(s, i + 1, '"');
        } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() &&
                                       std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            t.kind = SqlToken::Number;
            end = i;
            // Letters are taken too, so 0x1F is one token. A sign is taken only right after an e,
            // which makes 1.5e-3 one token but 1-3 three.
            while (end < s.size() &&
                   (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '.')) {
                if ((s[end] == 'e' || s[end] == 'E') && end + 1 < s.size() &&
                    (s[end + 1] == '+' || s[end + 1] == '-'))
                    ++end;
                ++end;
            }
        } else if (isWordStart(c)) {
            t.kind = SqlToken::Word;
            end = i + 1;
            while (end < s.size() && isWordChar(static_cast<unsigned char>(s[end]))) ++end;
        } else {
            t.kind = SqlToken::Symbol;
            static constexpr std::string_view kPairs[] = {
                "<=", ">=", "<>", "!=", "!<", "!>", "||", "=="};
            // One character unless it forms a listed pair with the next; substr shortens itself at
            // the end of the text, so a final "<" stays single.
            end = i + 1;
            for (auto p : kPairs)
                if (s.substr(i, 2) == p) end = i + 2;
        }
        t.text = s.substr(i, end - i);
        out.push_back(t);
        i = end;
    }
    return out;
}

}  // namespace torvane
