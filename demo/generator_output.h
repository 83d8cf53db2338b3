// The script demo_generator writes, read from the program itself, so that tests
// and benchmarks build databases of any size from the one generator.
#pragma once

#include <cstdint>
#include <string>

namespace torvane {

struct GeneratorSizes {
    int users = 200, groups = 600, grants = 300;
    uint64_t seed = 1;
    int day = 0;  // the database after that many days of changes
};

// The CRM schema followed by the rows the generator at `generatorPath` writes:
// a whole database script. Throws std::runtime_error when the generator cannot
// run or fails.
std::string generatorScript(const std::string& generatorPath, const GeneratorSizes& sizes);

}  // namespace torvane
