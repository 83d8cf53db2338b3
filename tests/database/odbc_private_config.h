// The driver manager's configuration for a test: files in a directory of the
// test's own, never the user's or the system's.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace torvane::testing {

// Writes `drivers` as odbcinst.ini (empty: a driver is then named by its
// path) and an empty odbc.ini into `dir`, and points the driver manager at
// them.
inline void useOdbcConfigIn(const TempDir& dir, const std::string& drivers = {}) {
    std::ofstream(dir.file("odbcinst.ini")) << drivers;
    std::ofstream(dir.file("odbc.ini")) << "";
    setenv("ODBCSYSINI", dir.path().c_str(), 1);
    setenv("ODBCINI", dir.file("odbc.ini").c_str(), 1);
}

}  // namespace torvane::testing
