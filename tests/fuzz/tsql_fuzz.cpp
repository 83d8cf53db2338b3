// The T-SQL layer: the tokenizer's tokens lie inside the text in order, and
// the rewrite of outer aggregates takes any text.
#include "database/tsql_rewrite.h"
#include "database/tsql_tokenizer.h"
#include "tests/fuzz/fuzz_check.h"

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
    return 0;
}
