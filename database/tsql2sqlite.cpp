// tsql2sqlite SCRIPT... OUT.sqlite: builds a database file for the embedded
// engine from T-SQL scripts run one after the other, such as a schema and the
// rows for it (see database/sqlite_script.h for what it takes).
// tsql2sqlite --from-sqlite IN.sqlite OUT.sqlite: converts a SQLite file that
// another program wrote into one the engine opens, keeping its rows (see
// database/sqlite_convert.h).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "database/raised_error.h"
#include "database/sqlite_convert.h"
#include "database/sqlite_script.h"

namespace {

constexpr const char* kUsageText =
    "usage: tsql2sqlite SCRIPT... OUT.sqlite\n"
    "       tsql2sqlite --from-sqlite IN.sqlite OUT.sqlite\n"
    "       tsql2sqlite --help | --version\n"
    "\n"
    "  SCRIPT...      T-SQL scripts run one after the other into a new OUT.sqlite\n"
    "  --from-sqlite  converts a SQLite file another program wrote\n";

}  // namespace

int main(int argc, char** argv) {
    bool convert = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            std::fputs(arg == "--version" ? "tsql2sqlite " TORVANE_VERSION "\n" : kUsageText,
                       stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (i == 1 && arg == "--from-sqlite") {
            convert = true;
        } else if (arg.substr(0, 2) == "--") {
            std::cerr << "tsql2sqlite: unknown option " << arg << "\n" << kUsageText;
            return 2;
        }
    }
    if (convert ? argc != 4 : argc < 3) {
        std::cerr << kUsageText;
        return 2;
    }
    try {
        if (convert) {
            torvane::convertSqliteDatabase(argv[2], argv[3]);
            return 0;
        }
        std::ostringstream script;
        for (int i = 1; i + 1 < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::cerr << "tsql2sqlite: cannot read " << argv[i] << "\n";
                return 1;
            }
            script << in.rdbuf() << "\n";
        }
        torvane::buildSqliteDatabaseFromScript(script.str(), argv[argc - 1]);
    } catch (const torvane::RaisedError& e) {
        std::cerr << "tsql2sqlite: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
