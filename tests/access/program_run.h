// torvane-access run as a process by the tests: a command line through the
// shell, its status and what it wrote on each stream, read back whole; and
// the stored settings it starts from.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "settings/config.h"
#include "tests/visibility/fixture_db.h"

namespace torvane::testing {

struct ProgramOutcome {
    int status = -1;  // -1 when the program did not exit by itself (a signal)
    std::string out, err;
};

// `arg` as one word for the shell, whatever it holds.
inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (const char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command` with standard input from `input` and both outputs captured
// in files of the folder `dir`.
inline ProgramOutcome runCommand(const std::string& command, const std::string& dir,
                                 const std::string& input = "/dev/null") {
    const std::string out = dir + "/out", err = dir + "/err";
    const std::string line =
        command + " <" + shellQuoted(input) + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    const int status = std::system(line.c_str());
    ProgramOutcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readTextFile(out);
    r.err = readTextFile(err);
    return r;
}

// Stores the settings as Torvane does after a successful connection to
// `server`, with `historyFile` beside them.
inline void storeSettings(const std::string& server, const std::string& historyFile = {}) {
    struct Prompts : ConfigPrompts {
        std::string server;
        void showConfigDialog(config& cfg) override { cfg.setServer(server); }
        bool askCheckConfiguration(const std::string&) override { return false; }
        void warnSettingNotStored(const std::string&) override {}
    } prompts;
    prompts.server = server;
    config cfg(prompts);
    cfg.setHistoryFile(historyFile);
    cfg.configure();
}

}  // namespace torvane::testing
