/*
 * Gathers single cell writes into one rectangle stored row by row and hands it out as at most two.
 * add first tries to replace a text it holds, then to extend the block by one cell, and otherwise
 * refuses; after clear any cell starts a new block. The vector's size stays (rows_ - 1) * width_ +
 * inLastRow_.
 */
#include "spreadsheet/cell_block.h"

#include <utility>

namespace torvane::spreadsheet {

std::u16string* CellBlock::held(int row, int column) {
    const int r = row - top_, c = column - left_;
    if (r < 0 || c < 0 || r >= rows_ || c >= width_) return nullptr;
    // The last row may be short, and an index beyond its written cells would run past texts_.
    if (r == rows_ - 1 && c >= inLastRow_) return nullptr;
    return &texts_[static_cast<std::size_t>(r) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(c)];
}

bool CellBlock::add(int row, int column, std::u16string&& text) {
    if (texts_.empty()) {
        top_ = row;
        left_ = column;
        width_ = rows_ = inLastRow_ = 1;
        texts_.push_back(std::move(text));
        return true;
    }
    if (std::u16string* cell = held(row, column)) {
        *cell = std::move(text);
        return true;
    }
    const int lastRow = top_ + rows_ - 1;
    // Only a single row may widen, since a new width would shift the index of every later row.
    const bool growsFirstRow = rows_ == 1 && row == top_ && column == left_ + width_;
    const bool continuesRow = row == lastRow && inLastRow_ < width_ && column == left_ + inLastRow_;
    const bool startsRow = row == lastRow + 1 && column == left_ && inLastRow_ == width_;
    if (growsFirstRow) {
        ++width_;
        ++inLastRow_;
    } else if (continuesRow) {
        ++inLastRow_;
    } else if (startsRow) {
        ++rows_;
        inLastRow_ = 1;
    } else {
        return false;
    }
    texts_.push_back(std::move(text));
    return true;
}

std::vector<TextRectangle> CellBlock::rectangles() const {
    std::vector<TextRectangle> out;
    if (texts_.empty()) return out;
    const int fullRows = inLastRow_ == width_ ? rows_ : rows_ - 1;
    // With width 3 and 7 texts, fullRows is 2 and the split falls after 6 texts.
    const auto split = texts_.begin() + static_cast<std::ptrdiff_t>(fullRows) * width_;
    if (fullRows > 0) out.push_back({top_, left_, fullRows, width_, {texts_.begin(), split}});
    if (fullRows < rows_)
        out.push_back({top_ + fullRows, left_, 1, inLastRow_, {split, texts_.end()}});
    return out;
}

void CellBlock::clear() {
    texts_.clear();
    top_ = left_ = width_ = rows_ = inLastRow_ = 0;
}

}  // namespace torvane::spreadsheet
