/*
 * Refuses every request by raising an error; no pointer is returned.
 */
#include "mainwindow/spreadsheet_app.h"

#include "database/raised_error.h"

namespace torvane {

std::unique_ptr<SpreadsheetApp> createSpreadsheetApp() {
    throw kCannotCreateObject.error();
}

}  // namespace torvane
