// The ODBC driver manager's API: unixODBC's headers, or on Windows the
// system's, which need the Windows types declared first.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
