// What the fuzz targets share: the input as text and a check that stops the
// run (and so makes the fuzzer keep the input) when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace torvane::fuzz {

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input split at its first NUL byte, or at its middle when it has none;
// two texts for the targets that take two.
inline std::pair<std::string_view, std::string_view> split(std::string_view text) {
    const size_t at = text.find('\0');
    if (at != std::string_view::npos) return {text.substr(0, at), text.substr(at + 1)};
    return {text.substr(0, text.size() / 2), text.substr(text.size() / 2)};
}

#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

}  // namespace torvane::fuzz
