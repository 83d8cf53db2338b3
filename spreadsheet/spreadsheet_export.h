// The export of the group grid into a new workbook of the running spreadsheet
// application: every shown column of every row, header row included, one
// call per cell; then columns A to D fitted and left-aligned, and the
// application brought on screen. Plain C++ over the automation interface, so
// that it builds wherever that interface exists.
#pragma once

#include <string>

#include "grid/grid_data.h"
#include "platform/win32.h"

namespace torvane {

// What the export reads of a grid.
class ExportGrid {
  public:
    virtual ~ExportGrid() = default;
    virtual int Rows() const = 0;
    virtual int Cols() const = 0;
    virtual std::string TextMatrix(int row, int col) const = 0;
};

class GridDataExport : public ExportGrid {
  public:
    explicit GridDataExport(const GridData& cells) : cells_(cells) {}
    int Rows() const override { return cells_.Rows(); }
    int Cols() const override { return cells_.Cols(); }
    std::string TextMatrix(int row, int col) const override { return cells_.TextMatrix(row, col); }

  private:
    const GridData& cells_;
};

// Writes the grid's columns 0 to Cols - 2 (the last one, the hidden date key,
// stays out) into the first worksheet of a workbook added to `xlApp`. An error
// of the application ends the export where it happened and is raised; what
// was written stays. Row numbers beyond 16 bits go as 32-bit integers, so
// every row of a larger grid is written.
void exportToSpreadsheet(IDispatch* xlApp, const ExportGrid& grid);

}  // namespace torvane
