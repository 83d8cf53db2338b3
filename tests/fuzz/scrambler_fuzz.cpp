// The password scrambler: any stored text unscrambles or raises its overflow
// error, and every text of codes 1 to 254 comes back from its scrambled form
// under every seed.
#include "database/raised_error.h"
#include "settings/scrambler.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace torvane;
    auto [key, text] = fuzz::split(fuzz::asText(data, size));
    if (key.empty()) key = kDefaultScramblerKey;
    try {
        (void)unscrambleCodes(key, text);
    } catch (const RaisedError& e) {
        FUZZ_CHECK(e.number() == kErrOverflow);
    }
    if (key.size() > static_cast<size_t>(kMaxScramblerLength) ||
        text.size() > static_cast<size_t>(kMaxScrambledTextLength))
        return 0;
    const int seed = size > 0 ? data[0] % 255 + 1 : 1;
    // Codes 0 and 255 fall together in the format; codes 1 to 254 always
    // come back unchanged.
    if (text.find_first_of(std::string_view("\0\xff", 2)) == std::string_view::npos)
        FUZZ_CHECK(unscrambleCodes(key, scrambleCodes(key, text, seed)) == text);
    return 0;
}
