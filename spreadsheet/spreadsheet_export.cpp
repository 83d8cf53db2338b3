/*
 * Drives the spreadsheet by member name through the late-binding helpers, holding one workbook and
 * one worksheet reference while the grid is copied, formatted and shown.
 */
#include "spreadsheet/spreadsheet_export.h"

#include "spreadsheet/late_binding.h"

namespace torvane {

namespace {

constexpr int16_t kAlignLeft = 2;

// Range("A:D").EntireColumn of the worksheet.
DispatchRef columnsAToD(IDispatch* worksheet) {
    const DispatchRef range = getObject(worksheet, OLESTR("Range"), {AutoValue::text("A:D")});
    return getObject(range.get(), OLESTR("EntireColumn"));
}

}  // namespace

void exportToSpreadsheet(IDispatch* xlApp, const ExportGrid& grid) {
    DispatchRef workbook = callObject(getObject(xlApp, OLESTR("Workbooks")).get(), OLESTR("Add"));
    DispatchRef worksheet = getObject(workbook.get(), OLESTR("Worksheets"), {AutoValue::i2(1)});

    const int rows = grid.Rows();
    for (int r = 0; r < rows; ++r) {
        const int cols = grid.Cols();
        // With 5 columns, c runs from 0 to 3 and fills sheet columns 1 to 4; with 0 or 1 column
        // nothing is written.
        for (int c = 0; c + 1 < cols; ++c) {
            put(worksheet.get(), OLESTR("Cells"),
                {AutoValue::index(r + 1), AutoValue::index(c + 1),
                 AutoValue::text(grid.TextMatrix(r, c))});
        }
    }

    // Has to follow the cell writes, because the widths are fitted to the contents present at this
    // moment.
    call(columnsAToD(worksheet.get()).get(), OLESTR("AutoFit"));
    put(columnsAToD(worksheet.get()).get(), OLESTR("HorizontalAlignment"),
        {AutoValue::i2(kAlignLeft)});
    // An error raised above skips this step.
    put(xlApp, OLESTR("Visible"), {AutoValue::boolean(true)});

    workbook.reset();
    worksheet.reset();
}

}  // namespace torvane
