// The running spreadsheet application that the export writes into. The main
// window tries to create one at start-up; when that fails the export stays
// disabled for the whole run.
#pragma once

#include <functional>

#include "spreadsheet/late_binding.h"

namespace torvane {

using SpreadsheetAppFactory = std::function<DispatchRef()>;

// Creates the application object of the class "Excel.Application" by name:
// the class identifier registered for that name, an object of that class,
// asked for its automation interface. Raises error 429 "ActiveX component
// can't create object" when any of it fails.
DispatchRef createSpreadsheetApp();

}  // namespace torvane
