/*
 * Pins down the grid model by building small grids in memory, changing them and reading cell texts
 * back. Most tests fill a grid with a header and tab-separated rows, set the selection, then sort
 * and compare whole columns. Sorting takes no arguments beyond a mode: it reads the current row
 * and column selection, so a test sets that selection first. The remaining tests cover resizing,
 * the errors raised for bad subscripts, sizes and modes, and the case-blind text comparison.
 */
#include "grid/grid_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "database/raised_error.h"

namespace torvane {
namespace {

// Column `col` of every row, header included, top to bottom.
std::vector<std::string> column(const GridData& g, int col) {
    std::vector<std::string> out;
    // Starts at row 0, so each expected list below begins with the header text.
    for (int r = 0; r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
    return out;
}

// A grid laid out as the group view lays it out: a header row and data rows.
GridData groupGrid(const std::vector<std::string>& rows) {
    GridData g;
    // The fifth heading is empty because that column carries sort keys, not something to read.
    const char* headers[] = {"Family", "Plugin Name", "Plugin Create By", "Plugin Created", ""};
    for (int c = 0; c < 5; ++c) g.setTextMatrix(0, c, headers[c]);
    for (const auto& r : rows) g.AddItem(r);
    return g;
}

// The order matters: setSort sorts at once on whatever rows and columns are selected, so it comes
// last. Row equal to rowSel selects every data row, and col to colSel gives the key columns.
void sortBy(GridData& g, int row, int rowSel, int col, int colSel, int mode) {
    g.setRow(row);
    g.setRowSel(rowSel);
    g.setCol(col);
    g.setColSel(colSel);
    g.setSort(mode);
}

TEST(GridData, DesignSettingsAreFiveColumnsAndOneFixedRow) {
    GridData g;
    EXPECT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.TextMatrix(0, 4), "");
}

TEST(GridData, ClearEmptiesTextsButKeepsColumnsRowsAndFixedRows) {
    GridData g = groupGrid({"Account\tA\tme\t1/2/2003\t1041465600000", "Contact\tB"});
    g.Clear();
    EXPECT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Rows(), 3);
    for (int r = 0; r < g.Rows(); ++r) {
        for (int c = 0; c < g.Cols(); ++c) EXPECT_EQ(g.TextMatrix(r, c), "") << r << "," << c;
    }
}

TEST(GridData, SettingRowsToFixedRowsLeavesOnlyTheHeader) {
    // Dropping to FixedRows is how the data is thrown away while the headings stay. The next
    // AddItem then lands in row 1, directly below the header.
    GridData g = groupGrid({"Account\tA", "Contact\tB", "Opportunity\tC"});
    g.setRows(g.FixedRows());
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.TextMatrix(0, 0), "Family");
    EXPECT_THROW(g.TextMatrix(1, 0), RaisedError);
    g.AddItem("Contact\tD");
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "D"}));
}

TEST(GridData, GrowingRowsAddsEmptyRowsAndColsKeepsTexts) {
    GridData g = groupGrid({"Account\tA\tme"});
    g.setRows(4);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"Family", "Account", "", ""}));
    g.setCols(2);
    EXPECT_EQ(g.TextMatrix(1, 1), "A");
    EXPECT_THROW(g.TextMatrix(1, 2), RaisedError);
    // Narrowing to two columns discarded "me" in column 2, so widening again brings back an empty
    // cell, not the old text. Columns 0 and 1 are untouched throughout.
    g.setCols(3);
    EXPECT_EQ(g.TextMatrix(1, 2), "");
    EXPECT_EQ(g.TextMatrix(1, 0), "Account");
}

TEST(GridData, AddItemSplitsAtTabs) {
    struct Case {
        std::string text;
        std::vector<std::string> cells;
    };
    // Missing fields become empty cells and fields past the fifth column are dropped:
    // "a\tb\tc\td\te\tf\tg" keeps only a to e. An empty string still adds a row.
    const std::vector<Case> cases = {
        {"a\tb\tc\td\te", {"a", "b", "c", "d", "e"}},
        {"", {"", "", "", "", ""}},
        {"only", {"only", "", "", "", ""}},
        {"a\t\tc", {"a", "", "c", "", ""}},
        {"\t\t\t\t", {"", "", "", "", ""}},
        {"a\tb\tc\td\te\tf\tg", {"a", "b", "c", "d", "e"}},
        {"a\tb\tc\td\t", {"a", "b", "c", "d", ""}},
        {"Zoë\tÅsa Ström", {"Zoë", "Åsa Ström", "", "", ""}},
    };
    for (const auto& tc : cases) {
        GridData g;
        g.AddItem(tc.text);
        ASSERT_EQ(g.Rows(), 2) << tc.text;
        for (int c = 0; c < 5; ++c) EXPECT_EQ(g.TextMatrix(1, c), tc.cells[c]) << tc.text;
    }
}

TEST(GridData, AddItemAppendsAfterRowsThatWereSet) {
    GridData g;
    // Three rows means the header and two empty rows. AddItem does not fill those; it appends at
    // index 3.
    g.setRows(3);
    g.AddItem("x");
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(3, 0), "x");
}

TEST(GridData, SortEachDirectionIgnoresLetterCase) {
    struct Case {
        int mode;
        std::vector<std::string> expected;
    };
    // "Écru" belongs between "Delta" and "eddy": the accented capital sorts with e, and then c
    // comes before d. Plain byte order would put it after "Zulu".
    const std::vector<Case> cases = {
        {5, {"Plugin Name", "apple", "Banana", "cherry", "Delta", "Écru", "eddy", "Zulu"}},
        {6, {"Plugin Name", "Zulu", "eddy", "Écru", "Delta", "cherry", "Banana", "apple"}},
    };
    for (const auto& tc : cases) {
        GridData g = groupGrid(
            {"x\tcherry", "x\tZulu", "x\tapple", "x\tDelta", "x\teddy", "x\tBanana", "x\tÉcru"});
        sortBy(g, 0, 0, 1, 1, tc.mode);
        const auto got = column(g, 1);
        EXPECT_EQ(got, tc.expected) << "mode " << tc.mode;
    }
}

TEST(GridData, SortMovesWholeRowsAndKeepsEqualKeysInOrder) {
    GridData g = groupGrid({"Contact\tb\tu1\td1\t2", "account\ta\tu2\td2\t1",
                            "Account\tc\tu3\td3\t3", "CONTACT\td\tu4\td4\t4"});
    sortBy(g, 0, 0, 0, 0, 5);
    EXPECT_EQ(column(g, 0),
              (std::vector<std::string>{"Family", "account", "Account", "Contact", "CONTACT"}));
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "a", "c", "b", "d"}));
    EXPECT_EQ(column(g, 4), (std::vector<std::string>{"", "1", "3", "2", "4"}));
    // Descending is not ascending turned round. Equal keys keep the order they had, so "Contact" b
    // stays ahead of "CONTACT" d, and a ahead of c; a reversal would give d, b, c, a.
    sortBy(g, 0, 0, 0, 0, 6);
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "b", "d", "a", "c"}));
}

TEST(GridData, SortByColumnRangeUsesCompoundKeyLeftToRight) {
    GridData g = groupGrid({"b\t2", "a\t2", "B\t1", "a\t1"});
    // "b" and "B" are equal in the first key, so the second column decides: B with 1 goes before b
    // with 2.
    sortBy(g, 0, 0, 0, 1, 5);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"Family", "a", "a", "B", "b"}));
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "1", "2", "1", "2"}));
    // The same range given right to left keys the same way.
    sortBy(g, 0, 0, 1, 0, 6);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"Family", "b", "B", "a", "a"}));
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "2", "1", "2", "1"}));
}

TEST(GridData, SortRowRangeLeavesOtherRowsAlone) {
    GridData g = groupGrid({"e", "d", "c", "b", "a"});
    // Rows 2 to 4 hold d, c, b and become b, c, d, while e in row 1 and a in row 5 stay put.
    sortBy(g, 2, 4, 0, 0, 5);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"Family", "e", "b", "c", "d", "a"}));
    // The range may be given bottom to top.
    sortBy(g, 4, 1, 0, 0, 6);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"Family", "e", "d", "c", "b", "a"}));
}

TEST(GridData, SortWithRowEqualToRowSelTakesAllDataRows) {
    // The single selected row does not limit the sort, even when it is in the middle or last. The
    // selection itself is left where it was.
    for (int row : {0, 2, 5}) {
        GridData g = groupGrid({"e", "d", "c", "b", "a"});
        sortBy(g, row, row, 0, 0, 5);
        EXPECT_EQ(column(g, 0), (std::vector<std::string>{"Family", "a", "b", "c", "d", "e"}))
            << "Row " << row;
        EXPECT_EQ(g.Row(), row);
    }
}

TEST(GridData, FixedRowsNeverMove) {
    // A header text that would sort last, and a range reaching into the header.
    GridData g = groupGrid({"b", "a"});
    g.setTextMatrix(0, 0, "zzz");
    sortBy(g, 0, 2, 0, 0, 5);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"zzz", "a", "b"}));
    g.setTextMatrix(0, 0, "");
    sortBy(g, 0, 0, 0, 0, 6);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"", "b", "a"}));

    // The fourth row arrives empty. With two fixed rows, row 1 now counts as header too, so only
    // rows 2 and 3 are data.
    g.setRows(4);
    g.setFixedRows(2);
    g.setTextMatrix(1, 0, "~");
    g.setTextMatrix(3, 0, "c");
    sortBy(g, 0, 0, 0, 0, 5);
    EXPECT_EQ(column(g, 0), (std::vector<std::string>{"", "~", "a", "c"}));
}

TEST(GridData, SortOfHeaderOnlyGridChangesNothing) {
    // No data rows at all: the sort has nothing to order and must neither raise nor touch the
    // heading.
    GridData g = groupGrid({});
    for (int mode : {5, 6}) {
        sortBy(g, 0, 0, 3, 3, mode);
        EXPECT_EQ(g.Rows(), 1);
        EXPECT_EQ(g.TextMatrix(0, 3), "Plugin Created");
    }
}

TEST(GridData, DateKeysSortByTime) {
    // The keys are compared as text, so they need equal length to follow time. The leading zero in
    // 0946684800000 puts it before 1262304000000; without it, the 9 would sort after the 1. A lone
    // 0 is a prefix of the padded key and comes first.
    GridData g =
        groupGrid({"a\tx\tu\t\t1262304000000", "a\ty\tu\t\t0", "a\tz\tu\t\t0946684800000"});
    sortBy(g, 0, 0, 4, 4, 5);
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "y", "z", "x"}));
    sortBy(g, 0, 0, 4, 4, 6);
    EXPECT_EQ(column(g, 1), (std::vector<std::string>{"Plugin Name", "x", "z", "y"}));
}

TEST(GridData, OtherSortModesRaiseExceptNone) {
    GridData g = groupGrid({"b", "a"});
    // Mode 0 is accepted and leaves the order alone, so b is still first.
    g.setSort(0);
    EXPECT_EQ(g.TextMatrix(1, 0), "b");
    for (int mode : {-1, 1, 7, 9}) {
        try {
            g.setSort(mode);
            ADD_FAILURE() << "mode " << mode << " accepted";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number(), kErrInvalidPropertyValue);
        }
    }
}

TEST(GridData, OutOfRangeSubscriptsRaise381) {
    // One data row gives rows 0 to 1 and columns 0 to 4; each call below steps just outside one of
    // those limits.
    GridData g = groupGrid({"a"});
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"TextMatrix(2,0)", [&] { (void)g.TextMatrix(2, 0); }},
        {"TextMatrix(0,5)", [&] { (void)g.TextMatrix(0, 5); }},
        {"TextMatrix(-1,0)", [&] { (void)g.TextMatrix(-1, 0); }},
        {"setTextMatrix(0,-1)", [&] { g.setTextMatrix(0, -1, "x"); }},
        {"setRow(2)", [&] { g.setRow(2); }},
        {"setRowSel(-1)", [&] { g.setRowSel(-1); }},
        {"setCol(5)", [&] { g.setCol(5); }},
        {"setColSel(-1)", [&] { g.setColSel(-1); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name << " accepted";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number(), kErrSubscriptOutOfRange) << name;
            EXPECT_EQ(e.description(), "Subscript out of range") << name;
        }
    }
}

// What the header click sets (Row = RowSel = 0, Col = ColSel = the key
// column, Sort 5 or 6) sorts every data row, whole, by that one column, and
// leaves the current cell on row 0 of it. Each column orders the rows
// differently, so a sort by any other column shows.
TEST(GridData, TheHeaderClicksValuesSortAllDataRowsByThatColumn) {
    const std::vector<std::string> rows = {"b\tY\tn\tp\t3", "A\tz\tm\tr\t1", "c\tx\tL\tq\t2"};
    // Row indexes in ascending order for each column. Column 1 holds Y, z, x, so its order is rows
    // 2, 0, 1. No column repeats a key, which is why the descending order may be made by reversing
    // this one.
    const std::vector<int> ascending[5] = {{1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}};
    for (int c = 0; c < 5; ++c) {
        for (int mode : {kSortStringNoCaseAscending, kSortStringNoCaseDescending}) {
            GridData g = groupGrid(rows);
            sortBy(g, 0, 0, c, c, mode);
            std::vector<std::string> expected = {
                "Family\tPlugin Name\tPlugin Create By\tPlugin Created\t"};
            std::vector<int> order = ascending[c];
            if (mode == kSortStringNoCaseDescending) std::reverse(order.begin(), order.end());
            for (int i : order) expected.push_back(rows[i]);
            std::vector<std::string> shown;
            // Joins each row with tabs again, the form AddItem took, so a row whose cells were
            // torn apart by the sort would not match. The header ends in a tab because its last
            // text is empty.
            for (int r = 0; r < g.Rows(); ++r) {
                std::string text;
                for (int col = 0; col < g.Cols(); ++col)
                    text += (col ? "\t" : "") + g.TextMatrix(r, col);
                shown.push_back(text);
            }
            EXPECT_EQ(shown, expected) << "column " << c << ", mode " << mode;
            EXPECT_EQ(g.Row(), 0);
            EXPECT_EQ(g.RowSel(), 0);
            EXPECT_EQ(g.Col(), c);
            EXPECT_EQ(g.ColSel(), c);
        }
    }
}

TEST(GridData, ShrinkingKeepsSelectionInside) {
    GridData g = groupGrid({"a", "b", "c"});
    g.setRow(3);
    g.setRowSel(2);
    g.setCol(4);
    // Two rows leave 1 as the last index, so Row 3 and RowSel 2 both come down to 1. Three columns
    // bring Col from 4 to 2.
    g.setRows(2);
    g.setCols(3);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.RowSel(), 1);
    EXPECT_EQ(g.Col(), 2);
}

TEST(GridData, InvalidSizesRaise380) {
    GridData g;
    EXPECT_THROW(g.setRows(-1), RaisedError);
    EXPECT_THROW(g.setCols(-1), RaisedError);
    // The new grid has one row, so two fixed rows cannot fit. Setting zero rows is allowed and
    // takes the fixed row count down with it.
    EXPECT_THROW(g.setFixedRows(2), RaisedError);
    g.setRows(0);
    EXPECT_EQ(g.FixedRows(), 0);
}

TEST(CompareNoCase, FoldsLettersOfSeveralScripts) {
    EXPECT_EQ(compareNoCase("ABC", "abc"), 0);
    EXPECT_EQ(compareNoCase("Ärger", "ärger"), 0);
    EXPECT_EQ(compareNoCase("ŁÓDŹ", "łódź"), 0);
    EXPECT_EQ(compareNoCase("ΑΘΉΝΑ", "αθήνα"), 0);
    EXPECT_EQ(compareNoCase("МОСКВА", "москва"), 0);
    // Capitals with dialytika and tonos, dotted I and final sigma.
    EXPECT_EQ(compareNoCase("ΪΫ", "ϊϋ"), 0);
    EXPECT_EQ(compareNoCase("ΆΈΉΊΌΎΏ", "άέήίόύώ"), 0);
    // The dotted capital equals plain i here, so the second letter decides: s before z, and in the
    // next line z after h.
    EXPECT_LT(compareNoCase("İstanbul", "izmir"), 0);
    EXPECT_GT(compareNoCase("İzmir", "ihlara"), 0);
    EXPECT_EQ(compareNoCase("ΟΔΟΣ", "οδος"), 0);
    EXPECT_LT(compareNoCase("a", "B"), 0);
    EXPECT_GT(compareNoCase("b", "A"), 0);
    // When one text is the start of the other, the shorter comes first.
    EXPECT_LT(compareNoCase("ab", "ABC"), 0);
    EXPECT_LT(compareNoCase("", "a"), 0);
    // A stray byte that is not UTF-8 still compares, consistently.
    EXPECT_EQ(compareNoCase("\xff", "\xff"), 0);
    EXPECT_GT(compareNoCase("\xff", "z"), 0);
}

}  // namespace
}  // namespace torvane
