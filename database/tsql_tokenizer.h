// A tokenizer for T-SQL text: enough to find statements, clauses, names and
// literals without being fooled by quotes or comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct SqlToken {
    enum Kind {
        Word,        // keyword or bare name
        QuotedName,  // [name] or "name"
        String,      // '...' or N'...'
        Number,
        Symbol,  // punctuation and operators, one or two characters
    } kind = Word;
    std::string_view text;  // as written, quotes included
    size_t offset = 0;      // in the source text

    bool isWord(std::string_view word) const;  // a Word equal to `word` regardless of case
    bool isSymbol(std::string_view symbol) const { return kind == Symbol && text == symbol; }
    bool isName() const { return kind == Word || kind == QuotedName; }
    // The name without its brackets or quotes.
    std::string name() const;
    // The value of a String token: quotes and the N prefix removed, '' made '.
    std::string stringValue() const;
};

// Comments (-- to the end of the line, /* ... */) and blanks are dropped. Raises
// nothing: an unterminated quote runs to the end of the text.
std::vector<SqlToken> tokenizeSql(std::string_view text);

}  // namespace torvane
