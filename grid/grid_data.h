// The cell store behind the group grid: a table of UTF-8 texts with the few
// operations the main window drives (clear, resize, cell access, appending
// tab-separated rows, and sorting a row range by a column range).
//
// Rows and columns are numbered from 0; the first FixedRows() rows are the
// header and never take part in a sort. Plain C++ so that the rules can be
// tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/raised_error.h"

namespace torvane {

// The errors the grid raises for values it cannot take.
inline constexpr ErrorKind kInvalidPropertyValue{380, "FlexGrid", "Invalid property value"};
inline constexpr ErrorKind kSubscriptOutOfRange{381, "FlexGrid", "Subscript out of range"};
inline constexpr int32_t kErrInvalidPropertyValue = kInvalidPropertyValue.number;
inline constexpr int32_t kErrSubscriptOutOfRange = kSubscriptOutOfRange.number;

// Sort settings: case-insensitive text order, ascending or descending.
inline constexpr int kSortNone = 0;
inline constexpr int kSortStringNoCaseAscending = 5;
inline constexpr int kSortStringNoCaseDescending = 6;

class GridData {
  public:
    // Design settings of the group grid: five columns, one row, which is the
    // fixed header row.
    GridData() : GridData(1, 5, 1) {}
    GridData(int rows, int cols, int fixedRows);

    // Empties every cell; the numbers of rows, columns and fixed rows stay.
    void Clear();

    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int fixedRows);

    int Rows() const { return rows_; }
    // Growing appends empty rows, shrinking drops rows from the end.
    void setRows(int rows);

    int Cols() const { return cols_; }
    // Growing appends empty columns on the right, shrinking drops columns
    // from the right.
    void setCols(int cols);

    const std::string& TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, std::string_view text);

    // Appends one row. Tab characters split the text into the cells of
    // columns 0, 1, 2, ...; pieces beyond the last column are dropped and
    // columns without a piece stay empty.
    void AddItem(std::string_view text);

    // The current cell and the selection; a sort works on them.
    int Row() const { return row_; }
    void setRow(int row);
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int ColSel() const { return colSel_; }
    void setColSel(int col);

    // Sorts rows Row()..RowSel() (either order), or all non-fixed rows when
    // Row() equals RowSel(), by the texts of columns Col()..ColSel() taken
    // as one compound key from left to right. Whole rows move; fixed rows
    // never move; rows with equal keys keep their order. Modes: 0 does
    // nothing, 5 ascending, 6 descending (both ignoring letter case); any
    // other mode raises kErrInvalidPropertyValue.
    void setSort(int mode);

    // Read-only access to a whole row's cells, Cols() of them, for callers
    // that walk many rows.
    const std::string* rowCells(int row) const;

  private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(col);
    }
    void checkCell(int row, int col) const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void clampSelection();

    int rows_;
    int cols_;
    int fixedRows_;
    int row_ = 0;
    int rowSel_ = 0;
    int col_ = 0;
    int colSel_ = 0;
    // Row-major, Rows() * Cols() cells: one allocation for the whole table
    // keeps appending cheap and the rows close together.
    std::vector<std::string> cells_;
};

// Compares two UTF-8 texts for sorting, ignoring letter case, and accents but
// for ties: Latin, Greek and Cyrillic letters fold to lower case, the letters
// of Latin-1 and Latin Extended-A compare as their base letters ("Émile"
// among the e's, ß as ss), and texts equal so far are then ordered with their
// accents. Other characters compare by the code point of their folded form,
// so "[" and "_" (between Z and a) come before the letters. Not the code point
// order of the texts themselves. Negative, zero or positive like strcmp.
int compareNoCase(std::string_view a, std::string_view b);

}  // namespace torvane
