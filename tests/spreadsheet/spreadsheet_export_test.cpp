// The export's calls, as the spreadsheet application receives them: names,
// kinds, argument types and values, in order.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "spreadsheet/spreadsheet_export.h"
#include "tests/spreadsheet/recording_dispatch.h"

using namespace torvane;
using torvane::testing::CallLog;
using torvane::testing::makeRecordingApp;

namespace {

// These calls take log indexes 0 to 2, so the first cell is at index 3; the failure and large-grid
// tests get that offset from kOpening.size().
const std::vector<std::string> kOpening = {
    "xlApp.Workbooks get()",
    "Workbooks.Add call()",
    "Workbook.Worksheets get(I2 1)",
};

// The A:D columns are looked up once for AutoFit and again for the alignment, so the Range and
// EntireColumn lines repeat. Visible comes last: the application is shown only when the sheet is
// finished.
const std::vector<std::string> kClosing = {
    "Worksheet.Range get(BSTR A:D)", "Range.EntireColumn get()",
    "EntireColumn.AutoFit call()",   "Worksheet.Range get(BSTR A:D)",
    "Range.EntireColumn get()",      "EntireColumn.HorizontalAlignment put(I2 2)",
    "xlApp.Visible put(BOOL true)",
};

std::vector<std::string> wholeExport(const std::vector<std::string>& cells) {
    std::vector<std::string> calls = kOpening;
    calls.insert(calls.end(), cells.begin(), cells.end());
    calls.insert(calls.end(), kClosing.begin(), kClosing.end());
    return calls;
}

// The group grid as the window lays it out: the four shown columns, then the
// hidden date key.
GridData groupGrid(const std::vector<std::vector<std::string>>& rows) {
    GridData grid;
    grid.setTextMatrix(0, 0, "Family");
    grid.setTextMatrix(0, 1, "Plugin Name");
    grid.setTextMatrix(0, 2, "Plugin Create By");
    grid.setTextMatrix(0, 3, "Plugin Created");
    for (const auto& row : rows) {
        // Grows the grid first, so that the last row is the new one. Each row passed in must have
        // five values, since row[c] isn't checked.
        grid.setRows(grid.Rows() + 1);
        for (int c = 0; c < 5; ++c) grid.setTextMatrix(grid.Rows() - 1, c, row[c]);
    }
    return grid;
}

// The sort the window applies for a second click on "Plugin Created": the
// date key column, descending.
GridData sortedByCreatedDescending(GridData grid) {
    // Picks column 4 alone. Its keys compare as text, "2004366235959" before "2004036140309"
    // before "0", which gives Opportunity, Account, Contact, with the header still in row 0. The
    // grid is taken by value, so the caller's own keeps its order.
    grid.setRow(0);
    grid.setRowSel(0);
    grid.setCol(4);
    grid.setColSel(4);
    grid.setSort(kSortStringNoCaseDescending);
    return grid;
}

// Sheet rows and columns count from 1 and grid ones from 0, so grid cell (0, 3) is written as I2
// 1, I2 4. The hidden date key column has no line, as it must not be exported.
const std::vector<std::string> kHeaderCells = {
    "Worksheet.Cells put(I2 1, I2 1, BSTR Family)",
    "Worksheet.Cells put(I2 1, I2 2, BSTR Plugin Name)",
    "Worksheet.Cells put(I2 1, I2 3, BSTR Plugin Create By)",
    "Worksheet.Cells put(I2 1, I2 4, BSTR Plugin Created)",
};

std::vector<std::string> withHeader(const std::vector<std::string>& cells) {
    std::vector<std::string> all = kHeaderCells;
    all.insert(all.end(), cells.begin(), cells.end());
    return all;
}

// Covers text that looks like a formula and must be passed on as it stands, an empty date, which
// still gets its call, and non-ASCII letters, which must survive the way into a BSTR and back.
const std::vector<std::vector<std::string>> kGroups = {
    {"Account", "All Accounts", "Admin", "05/02/2004 14:03", "2004036140309"},
    {"Contact", "=1+1", "Admin", "", "0"},
    {"Opportunity", "Big Deals", "Ödön", "31/12/2004 23:59", "2004366235959"},
};

struct ExportCase {
    const char* name;
    GridData grid;
    std::vector<std::string> cells;
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of a dump
// of the whole case.
void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportCalls : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportCalls, OneCallPerShownCellBetweenTheWorkbookAndTheFinish) {
    // Declared outside the block because the recorded objects still write to it in their last
    // Release.
    CallLog log;
    {
        DispatchRef app = makeRecordingApp(log);
        exportToSpreadsheet(app.get(), GridDataExport(GetParam().grid));
        EXPECT_EQ(log.calls, wholeExport(GetParam().cells));
        // Workbook, worksheet and every object on the way are released; the
        // application stays held by its owner.
        EXPECT_EQ(log.liveObjects, 1);
    }
    EXPECT_EQ(log.liveObjects, 0);
}

// The whole log comes to 3 + 4 + 7 = 14 calls for the header alone and 3 + 16 + 7 = 26 with three
// rows. The sorted case holds the same data and expects it in the grid's current order, not in the
// order of entry. Case names become part of the test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Grids, ExportCalls,
    ::testing::Values(ExportCase{"HeaderOnly", groupGrid({}), kHeaderCells},
                      ExportCase{"Rows", groupGrid(kGroups),
                                 withHeader({
                                     "Worksheet.Cells put(I2 2, I2 1, BSTR Account)",
                                     "Worksheet.Cells put(I2 2, I2 2, BSTR All Accounts)",
                                     "Worksheet.Cells put(I2 2, I2 3, BSTR Admin)",
                                     "Worksheet.Cells put(I2 2, I2 4, BSTR 05/02/2004 14:03)",
                                     "Worksheet.Cells put(I2 3, I2 1, BSTR Contact)",
                                     "Worksheet.Cells put(I2 3, I2 2, BSTR =1+1)",
                                     "Worksheet.Cells put(I2 3, I2 3, BSTR Admin)",
                                     "Worksheet.Cells put(I2 3, I2 4, BSTR )",
                                     "Worksheet.Cells put(I2 4, I2 1, BSTR Opportunity)",
                                     "Worksheet.Cells put(I2 4, I2 2, BSTR Big Deals)",
                                     "Worksheet.Cells put(I2 4, I2 3, BSTR Ödön)",
                                     "Worksheet.Cells put(I2 4, I2 4, BSTR 31/12/2004 23:59)",
                                 })},
                      ExportCase{"SortedByCreatedDescending",
                                 sortedByCreatedDescending(groupGrid(kGroups)),
                                 withHeader({
                                     "Worksheet.Cells put(I2 2, I2 1, BSTR Opportunity)",
                                     "Worksheet.Cells put(I2 2, I2 2, BSTR Big Deals)",
                                     "Worksheet.Cells put(I2 2, I2 3, BSTR Ödön)",
                                     "Worksheet.Cells put(I2 2, I2 4, BSTR 31/12/2004 23:59)",
                                     "Worksheet.Cells put(I2 3, I2 1, BSTR Account)",
                                     "Worksheet.Cells put(I2 3, I2 2, BSTR All Accounts)",
                                     "Worksheet.Cells put(I2 3, I2 3, BSTR Admin)",
                                     "Worksheet.Cells put(I2 3, I2 4, BSTR 05/02/2004 14:03)",
                                     "Worksheet.Cells put(I2 4, I2 1, BSTR Contact)",
                                     "Worksheet.Cells put(I2 4, I2 2, BSTR =1+1)",
                                     "Worksheet.Cells put(I2 4, I2 3, BSTR Admin)",
                                     "Worksheet.Cells put(I2 4, I2 4, BSTR )",
                                 })}),
    [](const auto& info) { return std::string(info.param.name); });

// Beyond the 16-bit row numbers every row is still written; the row number
// changes type where it stops fitting, the column numbers never do.
TEST(ExportBeyond16BitRows, EveryRowWithLargeRowNumbersAs32BitIntegers) {
    GridData grid(32770, 5, 1);
    // Grid row r becomes sheet row r + 1, so "r32766" lands in sheet row 32767, the last that fits
    // I2. Only column 0 gets text; the other shown columns are still written, as empty strings.
    for (int r = 0; r < grid.Rows(); ++r) grid.setTextMatrix(r, 0, "r" + std::to_string(r));
    CallLog log;
    DispatchRef app = makeRecordingApp(log);
    exportToSpreadsheet(app.get(), GridDataExport(grid));

    // 32770 * 4 = 131080 cell calls, 131090 calls in all. This has to be an ASSERT, as the lookups
    // below index the log unchecked.
    ASSERT_EQ(log.calls.size(), kOpening.size() + 32770 * 4 + kClosing.size());
    auto cell = [&](int row, int col) {
        // Takes sheet numbers, from 1: cell(32768, 1) is index 3 + 32767 * 4 = 131071.
        return log.calls[kOpening.size() + static_cast<size_t>(row - 1) * 4 + (col - 1)];
    };
    EXPECT_EQ(cell(32767, 1), "Worksheet.Cells put(I2 32767, I2 1, BSTR r32766)");
    EXPECT_EQ(cell(32768, 1), "Worksheet.Cells put(I4 32768, I2 1, BSTR r32767)");
    EXPECT_EQ(cell(32770, 4), "Worksheet.Cells put(I4 32770, I2 4, BSTR )");
    EXPECT_EQ(log.calls.back(), "xlApp.Visible put(BOOL true)");
}

// The first pair of texts goes into the exception the recorder gives back; the expected pair is
// what RaisedError must carry.
struct FailureCase {
    const char* name;
    std::string source;
    std::string description;
    std::string expectedSource;
    std::string expectedDescription;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportFailure : public ::testing::TestWithParam<FailureCase> {};

// The sixth cell fails: the export stops right there, with the application's
// error, and lets go of everything it took.
TEST_P(ExportFailure, EndsWhereItHappenedWithTheApplicationsError) {
    const GridData grid = groupGrid(kGroups);
    CallLog log;
    // Index 3 + 5 = 8, counted from 0: past the four header cells and "Account" comes "All
    // Accounts", in sheet row 2, column 2.
    log.failAtCall = static_cast<int>(kOpening.size()) + 5;
    log.failSource = GetParam().source;
    log.failDescription = GetParam().description;
    DispatchRef app = makeRecordingApp(log);
    try {
        exportToSpreadsheet(app.get(), GridDataExport(grid));
        FAIL() << "no error";
    } catch (const RaisedError& e) {
        // The low 16 bits of the recorder's scode 0x800A03EC.
        EXPECT_EQ(e.number(), 1004);
        EXPECT_EQ(e.source(), GetParam().expectedSource);
        EXPECT_EQ(e.description(), GetParam().expectedDescription);
    }
    // The failed call is logged too, which makes nine lines. Nothing follows it, so the columns
    // aren't fitted and the application isn't made visible.
    ASSERT_EQ(log.calls.size(), kOpening.size() + 6);
    EXPECT_EQ(log.calls.back(), "Worksheet.Cells put(I2 2, I2 2, BSTR All Accounts)");
    EXPECT_EQ(log.liveObjects, 1);
}

// In the second case the recorder leaves both strings null; the error must then give Torvane as
// its source and a description built from the member name and the scode.
INSTANTIATE_TEST_SUITE_P(
    Errors, ExportFailure,
    ::testing::Values(FailureCase{"Described", "Spreadsheet", "The document was closed.",
                                  "Spreadsheet", "The document was closed."},
                      FailureCase{
                          "Undescribed", "", "", "Torvane",
                          "The spreadsheet application's Cells failed (0x800A03EC: failure)."}),
    [](const auto& info) { return std::string(info.param.name); });

// What a late-bound caller raises when the object lacks the member, or gives
// no object where one is used as such.
TEST(CallsByName, MissingMemberOrObjectRaiseTheRunTimesErrors) {
    CallLog log;
    DispatchRef app = makeRecordingApp(log);
    // Quit isn't in the recorder's table, so its name lookup fails. Visible is there but makes no
    // object: the get itself succeeds, and only the need for an object turns the result into an
    // error.
    const struct {
        std::function<void()> run;
        int32_t number;
        std::string description;
    } cases[] = {
        {[&] { call(app.get(), OLESTR("Quit")); }, 438,
         "Object doesn't support this property or method: Quit"},
        {[&] { getObject(app.get(), OLESTR("Visible")); }, 424,
         "Object required: the spreadsheet application's Visible gave no object"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            // Unlike FAIL this doesn't return, so the second case runs even if the first raises
            // nothing.
            ADD_FAILURE() << "no error for " << c.description;
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), c.description);
        }
    }
    EXPECT_EQ(log.liveObjects, 1);
}

}  // namespace
