// Where the built regsvr command and Registry library are, and a way to run
// the command, for tests on this system.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace torvane::test {

inline constexpr const char* kRegsvr = TORVANE_REGSVR_PATH;
inline constexpr const char* kRegistryLibrary = TORVANE_REGISTRY_LIBRARY_PATH;

inline std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs regsvr with the options and the library path; returns its exit status,
// or -1 when it did not exit normally.
inline int runRegsvr(const std::string& options, const std::string& library) {
    const std::string command =
        shellQuoted(kRegsvr) + " " + options + " " + shellQuoted(library) + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

}  // namespace torvane::test
