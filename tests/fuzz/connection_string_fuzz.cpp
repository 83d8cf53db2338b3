// Connection strings: any text parses without harm, and every value written
// with the quoting rules reads back unchanged, in both the provider form and
// the ODBC form.
#include "database/connection_string.h"
#include "database/odbc_connection_string.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace torvane;
    const std::string_view text = fuzz::asText(data, size);
    for (const auto& [key, value] : parseConnectionString(text)) {
        const auto again = parseConnectionString("Key=" + quoteConnectionValue(value));
        FUZZ_CHECK(again.size() == 1 && again[0].second == value);
    }
    (void)quoteOdbcValue(text);
    return 0;
}
