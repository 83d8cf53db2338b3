// The script demo_generator writes, read from the program itself, so that tests
// and benchmarks build databases of any size from the one generator.
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

struct GeneratorSizes {
    int users = 200, groups = 600, grants = 300;
    uint64_t seed = 1;
};

// Runs the generator at `generatorPath` and returns its whole output; throws
// std::runtime_error when it cannot run or fails.
std::string generatorScript(const std::string& generatorPath, const GeneratorSizes& sizes);

}  // namespace torvane
