// The check that tells a whole database file from an empty, foreign or cut
// one: any first bytes and size are judged without harm, and a file of the
// size its header gives, or larger, is never called cut short.
#include "database/sqlite_file_check.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace torvane;
    const std::string_view text = fuzz::asText(data, size);
    uint64_t fileSize = 0;
    for (size_t i = 0; i < 8 && i < size; ++i) fileSize = fileSize << 8 | data[i];
    (void)sqliteHeaderProblem(text, fileSize);
    // 2^48 bytes: a whole number of pages of any size, and more than any
    // header can promise.
    if (auto problem = sqliteHeaderProblem(text, uint64_t{1} << 48))
        FUZZ_CHECK(problem->find("shorter") == std::string::npos);
    return 0;
}
