// Addresses of cells as late-bound callers write them ("A:D", "B2",
// "A1:D9", with or without "$"), and the alignment numbers they assign.
#pragma once

#include <optional>
#include <string_view>

namespace torvane::spreadsheet {

// The size of a sheet of the office this server drives.
inline constexpr int kSheetRows = 1048576;
inline constexpr int kSheetColumns = 16384;

// Cells from the first to the last row and column, counted from 0.
struct CellSpan {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool wholeColumns() const { return firstRow == 0 && lastRow == kSheetRows - 1; }
    // The same columns from the sheet's first row to its last.
    CellSpan entireColumns() const { return {0, firstColumn, kSheetRows - 1, lastColumn}; }
    bool operator==(const CellSpan&) const = default;
};

// A cell ("B2"), a block of cells ("A1:D9") or whole columns ("A:D", "C");
// letters in either case. Nothing when the text is no such address or lies
// outside the sheet.
std::optional<CellSpan> parseAddress(std::u16string_view text);

enum class HorizontalAlignment { General, Left, Centre, Right };

// 1 is general; 2 and -4131 are left, -4108 centre and -4152 right.
std::optional<HorizontalAlignment> alignmentFromNumber(long number);

}  // namespace torvane::spreadsheet
