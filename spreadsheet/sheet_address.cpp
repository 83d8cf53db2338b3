/*
 * Turns address text into a span of cells counted from 0, and alignment numbers into an enum.
 * parseAddress() runs one Reader over the text; corner() reads one end of the range from it, and
 * each step continues where the last one stopped. Bad input yields an empty optional, not an
 * exception.
 */
#include "spreadsheet/sheet_address.h"

#include <algorithm>

namespace torvane::spreadsheet {

namespace {

struct Reader {
    std::u16string_view text;
    std::size_t at = 0;

    bool done() const { return at == text.size(); }
    bool take(char16_t c) {
        if (done() || text[at] != c) return false;
        ++at;
        return true;
    }
    // Column letters to a column counted from 0; -1 when there are none or
    // they name a column beyond the sheet.
    int column() {
        take(u'$');
        long value = 0;
        const std::size_t start = at;
        while (!done()) {
            char16_t c = text[at];
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            if (c < u'A' || c > u'Z') break;
            // Letters count as digits 1 to 26 with no zero: "AA" is 1 * 26 + 1 = 27, so column 26.
            // "XFD" reaches 16384, the last column.
            value = value * 26 + (c - u'A' + 1);
            // Checked at each letter, so a long run of letters stops here before value can
            // overflow.
            if (value > kSheetColumns) return -1;
            ++at;
        }
        return at == start ? -1 : static_cast<int>(value - 1);
    }
    // A row number to a row counted from 0; -1 when there is none or it lies
    // outside the sheet.
    int row() {
        take(u'$');
        long value = 0;
        const std::size_t start = at;
        while (!done() && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + (text[at] - u'0');
            if (value > kSheetRows) return -1;
            ++at;
        }
        // Rows are written from 1, so "0" is refused, while "007" is row 6.
        return at == start || value == 0 ? -1 : static_cast<int>(value - 1);
    }
};

struct Corner {
    int column;
    int row;  // -1: the whole column
};

std::optional<Corner> corner(Reader& in) {
    const int column = in.column();
    if (column < 0) return std::nullopt;
    // Only the end of the text or a colon may follow bare letters; "A$" goes on to row() and fails
    // there.
    if (in.done() || in.text[in.at] == u':') return Corner{column, -1};
    const int row = in.row();
    if (row < 0) return std::nullopt;
    return Corner{column, row};
}

}  // namespace

std::optional<CellSpan> parseAddress(std::u16string_view text) {
    Reader in{text};
    const auto given = corner(in);
    if (!given) return std::nullopt;
    const Corner first = *given;
    Corner last = first;
    if (in.take(u':')) {
        const auto second = corner(in);
        if (!second) return std::nullopt;
        last = *second;
    }
    // Refuses leftover text, as in "B2x", and a cell paired with a whole column, as in "A1:B".
    if (!in.done() || (first.row < 0) != (last.row < 0)) return std::nullopt;
    CellSpan span;
    // The corners may come in either order: "D9:A1" gives the same span as "A1:D9".
    span.firstColumn = std::min(first.column, last.column);
    span.lastColumn = std::max(first.column, last.column);
    if (first.row < 0) return span.entireColumns();
    span.firstRow = std::min(first.row, last.row);
    span.lastRow = std::max(first.row, last.row);
    return span;
}

std::optional<HorizontalAlignment> alignmentFromNumber(long number) {
    switch (number) {
        case 1:
            return HorizontalAlignment::General;
        case 2:
        case -4131:
            return HorizontalAlignment::Left;
        case -4108:
            return HorizontalAlignment::Centre;
        case -4152:
            return HorizontalAlignment::Right;
        default:
            return std::nullopt;
    }
}

}  // namespace torvane::spreadsheet
