// Creation by name on the system's own object model: Wine's prefix registers
// no "Excel.Application", so creation raises the run time's error 429, which
// the main window takes as "no export for this run".
#include <gtest/gtest.h>

#include "spreadsheet/spreadsheet_app.h"

TEST(SpreadsheetApplication, AClassNobodyRegisteredRaises429) {
    try {
        torvane::createSpreadsheetApp();
        FAIL() << "created";
    } catch (const torvane::RaisedError& e) {
        EXPECT_EQ(e.number(), 429);
        EXPECT_EQ(e.description(), "ActiveX component can't create object");
    }
}
