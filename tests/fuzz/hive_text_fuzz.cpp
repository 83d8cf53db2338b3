// The store's file parser: any text is read or refused without harm, and a
// hive it reads is written back as a text that reads to the same hive.
#include "platform/reg_text.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace torvane;
    auto root = reg::readHiveText(fuzz::asText(data, size), "HKEY_CURRENT_USER");
    if (!root) return 0;
    const std::string written = reg::writeHiveText(*root, "HKEY_CURRENT_USER");
    auto again = reg::readHiveText(written, "HKEY_CURRENT_USER");
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(reg::writeHiveText(*again, "HKEY_CURRENT_USER") == written);
    return 0;
}
