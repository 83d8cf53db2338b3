// LIKE and the text comparison of the server: any value and pattern are
// taken; comparison is antisymmetric and ignores trailing blanks; '%'
// matches every value and a value without wildcards matches itself.
#include "database/tsql_collation.h"
#include "database/tsql_like.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace torvane;
    const auto [value, pattern] = fuzz::split(fuzz::asText(data, size));
    (void)tsqlLike(value, pattern);
    (void)tsqlLike(value, pattern, U'!');
    FUZZ_CHECK(tsqlLike(value, "%"));
    if (value.find_first_of("%_[") == std::string_view::npos)
        FUZZ_CHECK(tsqlLike(value, trimTrailingBlanks(value)));
    FUZZ_CHECK(sign(tsqlCompare(value, pattern)) == -sign(tsqlCompare(pattern, value)));
    FUZZ_CHECK(tsqlCompare(value, std::string(value) + "  ") == 0);
    return 0;
}
