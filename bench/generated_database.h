// The databases the benchmarks measure on: generated once into the
// benchmarks' build folder and kept, named by their sizes so that benchmarks
// asking for the same sizes share one file. Delete a file to generate it again.
// Needs TORVANE_BENCH_DIR and TORVANE_DEMO_GENERATOR from the build.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "database/sqlite_script.h"
#include "demo/generator_output.h"

namespace torvane::bench {

inline std::string generatedDatabase(const GeneratorSizes& sizes) {
    const std::string path = std::string(TORVANE_BENCH_DIR) + "/user-list-" +
                             std::to_string(sizes.users) + "-" + std::to_string(sizes.groups) +
                             "-" + std::to_string(sizes.grants) + ".sqlite";
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s (once)...\n", path.c_str());
        std::fflush(stdout);
        buildSqliteDatabaseFromScript(generatorScript(TORVANE_DEMO_GENERATOR, sizes), path);
    }
    return path;
}

}  // namespace torvane::bench
