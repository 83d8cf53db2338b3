// Consecutive cell writes of one sheet, gathered so that one bulk write can
// carry them. A block is a rectangle filled row by row from its top left
// cell: the first row grows to the right until a write starts the next row
// at the left edge, which fixes the width. A write that does not continue the
// block (or land on a cell it already holds) does not fit, so that a bulk
// write never covers a cell nobody wrote.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torvane::spreadsheet {

// A rectangle of texts, row by row; positions count from 0.
struct TextRectangle {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
    std::vector<std::u16string> texts;  // rows * columns, row by row
};

class CellBlock {
  public:
    // Takes the text for the cell when the write continues the block or
    // replaces a text it holds; false, with the block and the text left as
    // they were, otherwise.
    bool add(int row, int column, std::u16string&& text);

    bool empty() const { return texts_.empty(); }
    std::size_t size() const { return texts_.size(); }

    // The block as rectangles: its complete rows, then an unfinished last
    // row on its own. Empty when the block is.
    std::vector<TextRectangle> rectangles() const;

    void clear();

  private:
    std::u16string* held(int row, int column);

    int top_ = 0;
    int left_ = 0;
    int width_ = 0;  // fixed once a second row starts
    int rows_ = 0;
    int inLastRow_ = 0;  // cells written in the last row
    std::vector<std::u16string> texts_;
};

}  // namespace torvane::spreadsheet
