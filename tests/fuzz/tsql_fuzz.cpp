// The T-SQL layer: the tokenizer's tokens lie inside the text in order, the
// rewrite of outer aggregates takes any text, and the literals' collation
// changes nothing but the literals.
#include <string>
#include <vector>

#include "database/tsql_rewrite.h"
#include "database/tsql_tokenizer.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The tokens' texts, string literals without an N prefix and without a
// "COLLATE TSQL" right after them.
std::vector<std::string> tokensApartFromCollation(std::string_view text) {
    const std::vector<torvane::SqlToken> tokens = torvane::tokenizeSql(text);
    std::vector<std::string> out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        std::string_view t = tokens[i].text;
        if (tokens[i].kind == torvane::SqlToken::String && (t[0] == 'N' || t[0] == 'n'))
            t.remove_prefix(1);
        out.emplace_back(t);
        if (tokens[i].kind == torvane::SqlToken::String && i + 2 < tokens.size() &&
            tokens[i + 1].isWord("collate") && tokens[i + 2].isWord("tsql"))
            i += 2;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace torvane;
    const std::string_view text = fuzz::asText(data, size);
    size_t end = 0;
    for (const SqlToken& token : tokenizeSql(text)) {
        FUZZ_CHECK(token.offset >= end && token.offset + token.text.size() <= text.size());
        FUZZ_CHECK(text.substr(token.offset, token.text.size()) == token.text);
        end = token.offset + token.text.size();
        if (token.kind == SqlToken::String) (void)token.stringValue();
        if (token.isName()) (void)token.name();
    }
    (void)wrapOuterAggregates(text);
    // The literals' collation adds "COLLATE TSQL" after string literals and
    // drops N prefixes; every other token stays as it was, in order.
    const std::string collated = collateTextLiterals(text);
    FUZZ_CHECK(tokensApartFromCollation(collated) == tokensApartFromCollation(text));
    return 0;
}
