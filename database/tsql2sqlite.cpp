// tsql2sqlite SCRIPT OUT.sqlite: builds a database file for the embedded
// engine from a T-SQL script (see database/sqlite_script.h for what it takes).
#include <fstream>
#include <iostream>
#include <sstream>

#include "database/raised_error.h"
#include "database/sqlite_script.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tsql2sqlite SCRIPT OUT.sqlite\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "tsql2sqlite: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream script;
    script << in.rdbuf();
    try {
        torvane::buildSqliteDatabaseFromScript(script.str(), argv[2]);
    } catch (const torvane::RaisedError& e) {
        std::cerr << "tsql2sqlite: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
