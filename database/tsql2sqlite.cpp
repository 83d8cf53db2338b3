// tsql2sqlite SCRIPT OUT.sqlite: builds a database file for the embedded
// engine from a T-SQL script (see database/sqlite_script.h for what it takes).
// tsql2sqlite --from-sqlite IN.sqlite OUT.sqlite: converts a SQLite file that
// another program wrote into one the engine opens, keeping its rows (see
// database/sqlite_convert.h).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "database/raised_error.h"
#include "database/sqlite_convert.h"
#include "database/sqlite_script.h"

int main(int argc, char** argv) {
    const bool convert = argc == 4 && std::string_view(argv[1]) == "--from-sqlite";
    if (argc != 3 && !convert) {
        std::cerr << "usage: tsql2sqlite SCRIPT OUT.sqlite\n"
                     "       tsql2sqlite --from-sqlite IN.sqlite OUT.sqlite\n";
        return 2;
    }
    try {
        if (convert) {
            torvane::convertSqliteDatabase(argv[2], argv[3]);
            return 0;
        }
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "tsql2sqlite: cannot read " << argv[1] << "\n";
            return 1;
        }
        std::ostringstream script;
        script << in.rdbuf();
        torvane::buildSqliteDatabaseFromScript(script.str(), argv[2]);
    } catch (const torvane::RaisedError& e) {
        std::cerr << "tsql2sqlite: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
