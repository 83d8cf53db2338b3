#include "grid/grid_data.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "database/raised_error.h"
#include "text/case_fold.h"
#include "text/unicode.h"

namespace torvane {

namespace {

[[noreturn]] void raiseSubscript() {
    throw kSubscriptOutOfRange.error();
}

[[noreturn]] void raiseInvalidValue() {
    throw kInvalidPropertyValue.error();
}

// Lower-case partner for sorting: the shared simple mapping, plus the
// letters that sort with a partner it leaves alone (dotted capital I, final
// sigma, Greek capitals with tonos).
char32_t foldForSort(char32_t c) {
    switch (c) {
        case 0x130:
            return 'i';
        case 0x3C2:
            return 0x3C3;
        case 0x386:
            return 0x3AC;
        case 0x388:
        case 0x389:
        case 0x38A:
            return c + 37;
        case 0x38C:
            return 0x3CC;
        case 0x38E:
        case 0x38F:
            return c + 63;
        default:
            return text::foldCase(c);
    }
}

// Base letter of an accented Latin letter (after case folding), so that
// "Émile" sorts among the e's; '*' marks letters that have none or that
// expand to two letters.
constexpr std::string_view kLatin1Base =
    "aaaaaa*ceeeeiiiidnooooo*ouuuuy**aaaaaa*ceeeeiiiidnooooo*ouuuuy*y";
constexpr std::string_view kLatinExtABase =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkkllllllllllnnnnnnnnnoooooo**rrrrrrsss"
    "sssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";

// Appends the accent-free spelling of a folded code point.
void appendBase(std::string& out, char32_t c) {
    char base = '*';
    if (c >= 0xC0 && c <= 0xFF) base = kLatin1Base[c - 0xC0];
    if (c >= 0x100 && c <= 0x17F) base = kLatinExtABase[c - 0x100];
    if (base != '*') {
        out.push_back(base);
        return;
    }
    switch (c) {
        case 0xDF:
            out += "ss";
            return;
        case 0xE6:
            out += "ae";
            return;
        case 0x133:
            out += "ij";
            return;
        case 0x153:
            out += "oe";
            return;
        default:
            text::appendUtf8(out, c);
    }
}

// A key whose plain byte order is the sort order of texts: first the text
// with case folded and Latin letters reduced to their base letters (ß to ss,
// æ to ae), then, after a 0 byte and only when an accent was dropped, the
// text with case folded alone, so that accents only break ties. Characters
// other than Latin letters keep their folded form, whose UTF-8 bytes order
// them by code point. A stray byte (invalid UTF-8) is kept as it is and
// orders by its byte value against those UTF-8 bytes, not as a character.
std::string foldedKey(std::string_view s) {
    std::string primary;
    std::string secondary;
    primary.reserve(s.size() * 2 + 1);
    secondary.reserve(s.size());
    bool accented = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            const char lower = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            primary.push_back(lower);
            secondary.push_back(lower);
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = text::decodeUtf8(s, i, text::Malformed::keepByte);
        if (i - start == 1) {
            primary.push_back(static_cast<char>(b));
            secondary.push_back(static_cast<char>(b));
            continue;
        }
        const char32_t folded = foldForSort(c);
        appendBase(primary, folded);
        text::appendUtf8(secondary, folded);
        accented = true;
    }
    if (accented) {
        primary.push_back('\0');
        primary += secondary;
    }
    return primary;
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    const int r = foldedKey(a).compare(foldedKey(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

GridData::GridData(int rows, int cols, int fixedRows)
    : rows_(rows), cols_(cols), fixedRows_(fixedRows) {
    if (rows < 0 || cols < 0 || fixedRows < 0 || fixedRows > rows) raiseInvalidValue();
    cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
}

void GridData::Clear() {
    for (auto& cell : cells_) cell.clear();
}

void GridData::setFixedRows(int fixedRows) {
    if (fixedRows < 0 || fixedRows > rows_) raiseInvalidValue();
    fixedRows_ = fixedRows;
}

void GridData::setRows(int rows) {
    if (rows < 0) raiseInvalidValue();
    cells_.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols_));
    rows_ = rows;
    // Fewer rows than header rows: the remaining rows are all header.
    fixedRows_ = std::min(fixedRows_, rows_);
    clampSelection();
}

void GridData::setCols(int cols) {
    if (cols < 0) raiseInvalidValue();
    if (cols == cols_) return;
    std::vector<std::string> cells(static_cast<std::size_t>(rows_) *
                                   static_cast<std::size_t>(cols));
    const int keep = std::min(cols, cols_);
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < keep; ++c) {
            cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                  static_cast<std::size_t>(c)] = std::move(cells_[index(r, c)]);
        }
    }
    cells_ = std::move(cells);
    cols_ = cols;
    clampSelection();
}

void GridData::clampSelection() {
    const int lastRow = std::max(rows_ - 1, 0);
    const int lastCol = std::max(cols_ - 1, 0);
    row_ = std::min(row_, lastRow);
    rowSel_ = std::min(rowSel_, lastRow);
    col_ = std::min(col_, lastCol);
    colSel_ = std::min(colSel_, lastCol);
}

void GridData::checkRow(int row) const {
    if (row < 0 || row >= rows_) raiseSubscript();
}

void GridData::checkCol(int col) const {
    if (col < 0 || col >= cols_) raiseSubscript();
}

void GridData::checkCell(int row, int col) const {
    checkRow(row);
    checkCol(col);
}

const std::string& GridData::TextMatrix(int row, int col) const {
    checkCell(row, col);
    return cells_[index(row, col)];
}

void GridData::setTextMatrix(int row, int col, std::string_view text) {
    checkCell(row, col);
    cells_[index(row, col)].assign(text);
}

const std::string* GridData::rowCells(int row) const {
    checkRow(row);
    return cells_.data() + index(row, 0);
}

void GridData::AddItem(std::string_view text) {
    const std::size_t first = cells_.size();
    cells_.resize(first + static_cast<std::size_t>(cols_));
    ++rows_;
    std::size_t start = 0;
    for (int c = 0; c < cols_; ++c) {
        const std::size_t tab = text.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
        cells_[first + static_cast<std::size_t>(c)].assign(text.substr(start, end - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
}

void GridData::setRow(int row) {
    checkRow(row);
    row_ = row;
}

void GridData::setRowSel(int row) {
    checkRow(row);
    rowSel_ = row;
}

void GridData::setCol(int col) {
    checkCol(col);
    col_ = col;
}

void GridData::setColSel(int col) {
    checkCol(col);
    colSel_ = col;
}

void GridData::setSort(int mode) {
    if (mode == kSortNone) return;
    if (mode != kSortStringNoCaseAscending && mode != kSortStringNoCaseDescending) {
        raiseInvalidValue();
    }
    if (cols_ == 0) return;

    int first = fixedRows_;
    int last = rows_ - 1;
    if (row_ != rowSel_) {
        first = std::max(std::min(row_, rowSel_), fixedRows_);
        last = std::max(row_, rowSel_);
    }
    if (last - first < 1) return;

    const int keyFirst = std::min(col_, colSel_);
    const int keyCount = std::max(col_, colSel_) - keyFirst + 1;
    const auto count = static_cast<std::size_t>(last - first + 1);
    const auto keysPerRow = static_cast<std::size_t>(keyCount);

    // Fold each key cell once instead of on every comparison.
    std::vector<std::string> keys(count * keysPerRow);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < keysPerRow; ++k) {
            keys[i * keysPerRow + k] = foldedKey(
                cells_[index(first + static_cast<int>(i), keyFirst + static_cast<int>(k))]);
        }
    }
    const bool descending = mode == kSortStringNoCaseDescending;
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < keysPerRow; ++k) {
            const int r = keys[a * keysPerRow + k].compare(keys[b * keysPerRow + k]);
            if (r != 0) return descending ? r > 0 : r < 0;
        }
        return false;
    });

    std::vector<std::string> sorted(count * static_cast<std::size_t>(cols_));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t from = index(first + static_cast<int>(order[i]), 0);
        for (std::size_t c = 0; c < static_cast<std::size_t>(cols_); ++c) {
            sorted[i * static_cast<std::size_t>(cols_) + c] = std::move(cells_[from + c]);
        }
    }
    std::move(sorted.begin(), sorted.end(),
              cells_.begin() + static_cast<std::ptrdiff_t>(index(first, 0)));
}

}  // namespace torvane
