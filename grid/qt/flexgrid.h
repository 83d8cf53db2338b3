// The group grid as a widget: a table view over a GridData, driven through
// the same small set of operations as the cell store (texts as QString),
// plus column widths in twips, column alignment and the mouse position of
// the last click.
//
// Row 0, the fixed header row, is drawn as the table's column header; a
// click on it reports MouseRow() 0. Rows appended with AddItem reach the
// view in one batch (before the next round of the event loop, or before the
// next mouse or key event), so that filling many rows stays fast; every
// operation reads and writes the cell store at once.
#pragma once

#include <QString>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

#include "grid/grid_data.h"

namespace torvane {

class FlexGridModel;

class FlexGrid : public QTableView {
    Q_OBJECT

  public:
    // Design settings: five columns, one row, which is the fixed header row.
    explicit FlexGrid(QWidget* parent = nullptr);
    // A grid that shows a store its owner fills and sorts itself (the
    // window's behaviour), told of each change by storeChanged or
    // storeReordered. The store must outlive the grid.
    explicit FlexGrid(GridData& store, QWidget* parent = nullptr);
    ~FlexGrid() override;

    // The store changed in any way (rows, texts, fixed rows, columns): show
    // it as it now stands.
    void storeChanged();
    // The store's rows changed places only: the view keeps its scroll
    // position and columns.
    void storeReordered();

    void Clear();

    int FixedRows() const { return data_.FixedRows(); }
    void setFixedRows(int fixedRows);

    int Rows() const { return data_.Rows(); }
    void setRows(int rows);

    int Cols() const { return data_.Cols(); }
    void setCols(int cols);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    void AddItem(const QString& text);

    int Row() const { return data_.Row(); }
    void setRow(int row);
    int RowSel() const { return data_.RowSel(); }
    void setRowSel(int row);
    int Col() const { return data_.Col(); }
    void setCol(int col);
    int ColSel() const { return data_.ColSel(); }
    void setColSel(int col);

    // 5 ascending, 6 descending, ignoring letter case; see GridData::setSort.
    void setSort(int mode);

    // Widths in twips, 15 to a pixel. 0 hides the column; -1 gives it the
    // default width again.
    void setColWidth(int col, int twips);
    int ColWidth(int col) const;

    // Placement of the text in the column's data cells: 0 left top, 1 left
    // centre, 2 left bottom, 3 centre top, 4 centre, 5 centre bottom,
    // 6 right top, 7 right centre, 8 right bottom, 9 general (left centre).
    void setColAlignment(int col, int alignment);
    int ColAlignment(int col) const;

    // Row and column under the pointer at the last mouse click, row 0 being
    // the header row; both -1 when the click was beside every cell.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // The cells themselves, for callers that read many of them.
    const GridData& cells() const { return data_; }

    // Makes rows appended since the last batch visible to the view now.
    void flushPendingRows();

  signals:
    // A left mouse click anywhere in the grid, the header row included.
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FlexGrid(std::unique_ptr<GridData> own, GridData* store, QWidget* parent);
    void checkCol(int col) const;
    void mouseAt(const QPoint& viewportPos);
    void applyColumnSettings();
    void applyColumnWidth(int col);
    void resetAround(const std::function<void()>& change);

    std::unique_ptr<GridData> ownData_;  // empty when the grid shows another's store
    GridData& data_;
    FlexGridModel* model_;
    std::vector<int> colWidthTwips_;  // -1: the default width
    bool flushQueued_ = false;
    bool pressed_ = false;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
};

}  // namespace torvane
