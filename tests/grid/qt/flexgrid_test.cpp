/*
 * Drives a FlexGrid from two sides and checks that they agree: its own interface, where row 0 is
 * the header and widths are in twips, and the Qt model and view, where only data rows count and
 * widths are in pixels. Most tests fill a fresh grid through layOut, change or click it, then read
 * both sides. Click tests wait for the window to be exposed before they aim at a cell. Added rows
 * may reach the model later than TextMatrix, so some tests process events or call flushPendingRows
 * before they read the model.
 */
#include "grid/qt/flexgrid.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "database/raised_error.h"

using torvane::FlexGrid;

namespace {

// The group view's layout: header texts, four visible columns of 2000
// twips, the hidden date key, and data rows.
void layOut(FlexGrid& grid, const QStringList& rows) {
    // Clear wipes the texts, headers included, and keeps the columns; setRows then drops the data
    // rows and leaves the header row. Together they let a test lay out the same grid twice without
    // keeping old rows.
    grid.Clear();
    grid.setRows(grid.FixedRows());
    const QStringList headers = {"Family", "Plugin Name", "Plugin Create By", "Plugin Created"};
    for (int c = 0; c < 4; ++c) {
        grid.setColWidth(c, 2000);
        grid.setTextMatrix(0, c, headers[c]);
        grid.setColAlignment(c, 0);
    }
    // Width 0 hides the column, yet it still exists and takes the fifth tab-separated field of an
    // added row.
    grid.setColWidth(4, 0);
    for (const QString& r : rows) grid.AddItem(r);
}

// Centre of a data cell in the view's viewport, by grid row (1 = first data row).
QPoint cellCentre(FlexGrid& grid, int row, int col) {
    // The model has no header row, so the fixed rows are taken off: grid row 2 is model row 1.
    return grid.visualRect(grid.model()->index(row - grid.FixedRows(), col)).center();
}

// Centre of a column's header, in the coordinates of the header's viewport. With columns 133
// pixels wide and no scrolling, column 1 starts at 133 and its centre is at 133 + 66 = 199.
QPoint headerCentre(FlexGrid& grid, int col) {
    QHeaderView* header = grid.horizontalHeader();
    return QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                  header->height() / 2);
}

}  // namespace

class FlexGridTest : public QObject {
    Q_OBJECT

  private slots:
    void designSettings() {
        FlexGrid grid;
        QCOMPARE(grid.Cols(), 5);
        // The single row is the header, which is why the model below reports no rows.
        QCOMPARE(grid.Rows(), 1);
        QCOMPARE(grid.FixedRows(), 1);
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(grid.font().pointSizeF(), 8.25);
        QCOMPARE(grid.font().families().value(0), QString("MS Sans Serif"));
    }

    void clickOnHeaderReportsRowZero() {
        FlexGrid grid;
        grid.resize(600, 300);
        layOut(grid, {"Account\tA\tme\t1/2/2003\t1041465600000", "Contact\tB\tyou\t\t0"});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &FlexGrid::Click);
        // Header clicks go to the header's own viewport, not the grid's. Column 4 is hidden, so it
        // has no header to hit.
        for (int col : {0, 1, 3}) {
            QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                              headerCentre(grid, col));
            QCOMPARE(grid.MouseRow(), 0);
            QCOMPARE(grid.MouseCol(), col);
        }
        QCOMPARE(clicks.count(), 3);
    }

    void clickOnDataCellReportsItsRowAndColumn() {
        FlexGrid grid;
        grid.resize(600, 300);
        layOut(grid, {"Account\tA", "Contact\tB", "Opportunity\tC"});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &FlexGrid::Click);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 1));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(grid.MouseRow(), 2);
        QCOMPARE(grid.MouseCol(), 1);
        // The clicked cell becomes the current cell.
        QCOMPARE(grid.Row(), 2);
        QCOMPARE(grid.Col(), 1);
    }

    // A click that hits no cell still emits Click, with -1 for both row and column, so a handler
    // must look at MouseRow before it acts.
    void clickBesideEveryCellReportsNoCell() {
        FlexGrid grid;
        grid.resize(700, 300);
        layOut(grid, {"Account\tA"});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &FlexGrid::Click);
        // Below the last row, and right of the last visible column header.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(20, 200));
        QCOMPARE(grid.MouseRow(), -1);
        QCOMPARE(grid.MouseCol(), -1);
        // The four visible columns of 133 pixels end at 532, so x = 650 lies right of all of them
        // and still inside the 700 pixel window.
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(650, grid.horizontalHeader()->height() / 2));
        QCOMPARE(grid.MouseRow(), -1);
        QCOMPARE(grid.MouseCol(), -1);
        QCOMPARE(clicks.count(), 2);
    }

    // No events are processed between AddItem and the click, so the grid itself has to bring the
    // view up to date before it works out which row was hit.
    void rowsAddedJustBeforeAClickAreHit() {
        FlexGrid grid;
        grid.resize(600, 300);
        layOut(grid, {});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.AddItem("Account\tA");
        grid.AddItem("Contact\tB");
        const int rowHeight = grid.verticalHeader()->defaultSectionSize();
        // One and a half row heights down is the middle of the second data row, which is grid row
        // 2 as the header is row 0.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          QPoint(10, rowHeight + rowHeight / 2));
        QCOMPARE(grid.MouseRow(), 2);
    }

    void zeroWidthHidesColumn() {
        FlexGrid grid;
        layOut(grid, {"a\tb\tc\td\te"});
        QVERIFY(grid.isColumnHidden(4));
        QCOMPARE(grid.ColWidth(4), 0);
        QVERIFY(!grid.isColumnHidden(0));
        // The width reads back in the twips that were set, not worked out from the pixels: 133
        // pixels would give only 1995.
        QCOMPARE(grid.ColWidth(0), 2000);
        QCOMPARE(grid.columnWidth(0), 133);  // 2000 twips at 15 twips a pixel
        grid.setColWidth(4, 300);
        QVERIFY(!grid.isColumnHidden(4));
        QCOMPARE(grid.columnWidth(4), 20);
        // With five columns the last valid index is 4, so 5 raises.
        QVERIFY_THROWS_EXCEPTION(torvane::RaisedError, grid.setColWidth(5, 10));
    }

    // Neither a sort nor a second layout of the same grid may bring the hidden date key into view.
    void hiddenColumnStaysHiddenAfterSortAndReload() {
        FlexGrid grid;
        layOut(grid, {"b", "a"});
        grid.setSort(5);
        QVERIFY(grid.isColumnHidden(4));
        layOut(grid, {"c"});
        QVERIFY(grid.isColumnHidden(4));
    }

    void shownTextsMatchTextMatrix() {
        FlexGrid grid;
        layOut(grid, {"Account\tÅsa's list\tme\t1/2/2003\t1041465600000", "Contact\t\tyou\t\t0",
                      "Opportunity\tZ"});
        QCoreApplication::processEvents();
        const QAbstractItemModel* shown = grid.model();
        QCOMPARE(shown->rowCount(), grid.Rows() - grid.FixedRows());
        QCOMPARE(shown->columnCount(), grid.Cols());
        for (int c = 0; c < grid.Cols(); ++c) {
            QCOMPARE(shown->headerData(c, Qt::Horizontal).toString(), grid.TextMatrix(0, c));
        }
        // Grid row r is model row r - 1, so the first data row is compared with index 0.
        for (int r = 1; r < grid.Rows(); ++r) {
            for (int c = 0; c < grid.Cols(); ++c) {
                QCOMPARE(shown->index(r - 1, c).data().toString(), grid.TextMatrix(r, c));
            }
        }
        QCOMPARE(grid.TextMatrix(1, 1), QString("Åsa's list"));
        // Once the rows are in the model, a changed cell shows at once, with no events processed
        // in between. This one was empty before.
        grid.setTextMatrix(2, 1, "filled");
        QCOMPARE(shown->index(1, 1).data().toString(), QString("filled"));
    }

    void sortReordersShownRows() {
        FlexGrid grid;
        layOut(grid, {"Contact\tb", "account\tc", "Account\ta"});
        // Row and RowSel both on the header row make the sort take in all data rows; Col and
        // ColSel name the key column. Setting 6 sorts descending, so column 1 goes from b, c, a to
        // c, b, a, while the header text and the current cell stay put.
        grid.setRow(0);
        grid.setRowSel(0);
        grid.setCol(1);
        grid.setColSel(1);
        grid.setSort(6);
        const QAbstractItemModel* shown = grid.model();
        QCOMPARE(shown->index(0, 1).data().toString(), QString("c"));
        QCOMPARE(shown->index(2, 1).data().toString(), QString("a"));
        QCOMPARE(shown->headerData(1, Qt::Horizontal).toString(), QString("Plugin Name"));
        QCOMPARE(grid.Row(), 0);
        QCOMPARE(grid.Col(), 1);
    }

    // The sort click as the main window wires it: a header click sorts all
    // data rows by that column, a data cell click sorts nothing.
    void headerClickDrivesASort() {
        FlexGrid grid;
        grid.resize(600, 300);
        layOut(grid, {"Contact\tb", "account\tc", "Account\ta"});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Starts at 6 so that the first header click flips it to 5, ascending, and the second back
        // to 6, descending.
        int setting = 6;
        connect(&grid, &FlexGrid::Click, &grid, [&] {
            // Click also fires for data cells and for empty space, where MouseRow is above 0 or
            // -1; only the header may sort.
            if (grid.MouseRow() != 0) return;
            setting = setting == 5 ? 6 : 5;
            grid.setRow(0);
            grid.setRowSel(0);
            grid.setCol(grid.MouseCol());
            grid.setColSel(grid.MouseCol());
            grid.setSort(setting);
        });
        const auto shownColumn = [&](int col) {
            QStringList texts;
            for (int r = 0; r < grid.model()->rowCount(); ++r) {
                texts << grid.model()->index(r, col).data().toString();
            }
            return texts;
        };
        // A data cell click comes first, to show that the rows keep the order in which they were
        // added.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 1));
        QCOMPARE(shownColumn(1), QStringList({"b", "c", "a"}));
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          headerCentre(grid, 1));
        QCOMPARE(shownColumn(1), QStringList({"a", "b", "c"}));
        QCOMPARE(grid.Row(), 0);
        QCOMPARE(grid.Col(), 1);
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          headerCentre(grid, 1));
        QCOMPARE(shownColumn(1), QStringList({"c", "b", "a"}));
        // Whole rows move together: the names c, b, a bring their own families with them.
        QCOMPARE(shownColumn(0), QStringList({"account", "Contact", "Account"}));
    }

    // A refused value raises, and the view is told that the change is over
    // all the same, so it keeps showing the cells.
    void refusedValuesLeaveTheViewConsistent() {
        FlexGrid grid;
        layOut(grid, {"b\tx", "a\ty"});
        // The added rows are put into the model before the spies exist, so the spies count only
        // what the calls below emit.
        grid.flushPendingRows();
        const QAbstractItemModel* shown = grid.model();
        QSignalSpy layoutBegun(shown, &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy layoutEnded(shown, &QAbstractItemModel::layoutChanged);
        QSignalSpy resetBegun(shown, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy resetEnded(shown, &QAbstractItemModel::modelReset);
        // Each value is out of range: 7 is no accepted sort setting, a column count can't be
        // negative, and 5 fixed rows are more than the 3 rows there are.
        QVERIFY_THROWS_EXCEPTION(torvane::RaisedError, grid.setSort(7));
        QVERIFY_THROWS_EXCEPTION(torvane::RaisedError, grid.setCols(-1));
        QVERIFY_THROWS_EXCEPTION(torvane::RaisedError, grid.setFixedRows(5));
        // Begin and end signals must pair up. This also holds when a value is refused before any
        // signal goes out, as 0 equals 0.
        QCOMPARE(layoutEnded.count(), layoutBegun.count());
        QCOMPARE(resetEnded.count(), resetBegun.count());
        QCOMPARE(shown->rowCount(), 2);
        // A valid sort must still work after the refusals: row a moves up, and x moves down with
        // its row b.
        grid.setSort(5);
        QCOMPARE(shown->index(0, 0).data().toString(), QString("a"));
        QCOMPARE(shown->index(1, 1).data().toString(), QString("x"));
    }

    void growingRowsShowsEmptyRows() {
        FlexGrid grid;
        layOut(grid, {"a"});
        // The count includes the header, so 4 rows give 3 data rows, of which the last two are
        // empty.
        grid.setRows(4);
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.model()->index(2, 0).data().toString(), QString());
        // AddItem appends after the empty rows instead of filling them, so z lands in grid row 4,
        // model row 3. TextMatrix sees it at once; the model is read after the flush.
        grid.AddItem("z");
        QCOMPARE(grid.TextMatrix(4, 0), QString("z"));
        grid.flushPendingRows();
        QCOMPARE(grid.model()->index(3, 0).data().toString(), QString("z"));
    }

    void resettingToFixedRowsEmptiesTheView() {
        FlexGrid grid;
        layOut(grid, {"a", "b", "c"});
        QCoreApplication::processEvents();
        QCOMPARE(grid.model()->rowCount(), 3);
        // Shrinking to the fixed rows empties the model without waiting for events and keeps the
        // header texts. Those go only with Clear, which leaves the five columns.
        grid.setRows(grid.FixedRows());
        QCOMPARE(grid.model()->rowCount(), 0);
        QCOMPARE(grid.TextMatrix(0, 0), QString("Family"));
        grid.Clear();
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(grid.Cols(), 5);
    }

    void alignmentReachesTheView() {
        FlexGrid grid;
        layOut(grid, {"a"});
        QCoreApplication::processEvents();
        const auto alignmentOf = [&](int col) {
            return grid.model()->index(0, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        };
        QCOMPARE(alignmentOf(0), Qt::AlignLeft | Qt::AlignTop);
        // Alignment is set per column by number: 0, from layOut, is left and top, 7 is right and
        // vertically centred, and 10 is out of range and raises.
        grid.setColAlignment(1, 7);
        QCOMPARE(alignmentOf(1), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(grid.ColAlignment(1), 7);
        QVERIFY_THROWS_EXCEPTION(torvane::RaisedError, grid.setColAlignment(0, 10));
    }

    void keyboardMovesTheCurrentCell() {
        FlexGrid grid;
        grid.resize(600, 300);
        layOut(grid, {"a\tb", "c\td"});
        grid.setAccessibleName("Groups");
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The click makes grid row 1, column 0 the current cell; Down and Right then lead to row
        // 2, column 1, and Row and Col must follow the view's own key handling.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 0));
        QTest::keyClick(&grid, Qt::Key_Down);
        QTest::keyClick(&grid, Qt::Key_Right);
        QCOMPARE(grid.Row(), 2);
        QCOMPARE(grid.Col(), 1);
        QCOMPARE(grid.accessibleName(), QString("Groups"));
    }
};

// Supplies main with an application object, which widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(FlexGridTest)
#include "flexgrid_test.moc"
