#include "mainwindow/spreadsheet_app.h"

#include "database/raised_error.h"

namespace torvane {

std::unique_ptr<SpreadsheetApp> createSpreadsheetApp() {
    throw RaisedError(429, "Torvane", "ActiveX component can't create object");
}

}  // namespace torvane
