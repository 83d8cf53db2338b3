// tsql2sqlite SCRIPT... OUT.sqlite: builds a database file for the embedded
// engine from T-SQL scripts run one after the other, such as a schema and the
// rows for it (see database/sqlite_script.h for what it takes).
#include <fstream>
#include <iostream>
#include <sstream>

#include "database/raised_error.h"
#include "database/sqlite_script.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tsql2sqlite SCRIPT... OUT.sqlite\n";
        return 2;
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
    try {
        torvane::buildSqliteDatabaseFromScript(script.str(), argv[argc - 1]);
    } catch (const torvane::RaisedError& e) {
        std::cerr << "tsql2sqlite: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
