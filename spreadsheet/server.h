// The class this library serves and the names it is registered under.
#pragma once

#include "platform/win32.h"

namespace torvane::spreadsheet {

// {A05E200A-643D-44C6-850D-631F94EC8CB2}: this server's own class.
inline constexpr CLSID CLSID_SpreadsheetApplication = {
    0xA05E200A, 0x643D, 0x44C6, {0x85, 0x0D, 0x63, 0x1F, 0x94, 0xEC, 0x8C, 0xB2}};

// The programmatic identifier callers create the application by.
inline constexpr const char* kApplicationProgId = "Excel.Application";

}  // namespace torvane::spreadsheet
