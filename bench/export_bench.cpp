// Figures for the spreadsheet export through the automation server, against
// the real office on a virtual display. Run
//   tests/spreadsheet/with-xvfb <build>/bench/export_bench
// It prints: creating the application (with and without an office), the
// first call (the office starting), a 2 500-row export end to end (one Cells
// assignment per cell, as the export makes them) against the same 10 000
// texts written with one setDataArray, the same export with the bulk write
// switched off (every cell its own office call), and a 32 767-row export.
#include <stdlib.h>
#include <sys/wait.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "spreadsheet/objects.h"
#include "spreadsheet/office_install.h"
#include "spreadsheet/sheet_address.h"
#include "spreadsheet/uno_connection.h"
#include "spreadsheet/uno_office.h"
#include "tests/spreadsheet/export_calls.h"

namespace {

namespace uno = css::uno;
using namespace torvane;
using uno::Reference;
using uno::UNO_QUERY_THROW;

// Runs the work once on the calling thread and returns the elapsed wall time. The steady clock is
// not moved by changes to the system time. An exception from the work passes straight through, and
// then there is no figure.
double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The count includes the heading row: grid(2) is the heading and one data row, grid(2500) is 2 500
// x 4 = 10 000 texts. A count below 2 gives the heading alone. Row r takes families[r % 3], so the
// first data row is a "Contact" and the third an "Account".
test::Grid grid(int rows) {
    test::Grid out{{u"Family", u"Plugin Name", u"Plugin Create By", u"Plugin Created"}};
    static const char16_t* families[] = {u"Account", u"Contact", u"Opportunity"};
    for (int r = 1; r < rows; ++r) {
        const std::string n = std::to_string(r);
        // The digits are plain ASCII, so widening them char by char gives correct UTF-16.
        out.push_back({families[r % 3], u"Group " + std::u16string(n.begin(), n.end()),
                       u"Smith, Ann", u"05/02/2004"});
    }
    return out;
}

// status takes the result of the ProgID lookup or, when that succeeded, of the creation. After a
// failed lookup the creation is skipped and the pointer stays null.
test::Dispatch created(HRESULT& status) {
    CLSID clsid;
    IDispatch* application = nullptr;
    status = CLSIDFromProgID(OLESTR("Excel.Application"), &clsid);
    if (SUCCEEDED(status))
        status = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&application));
    return test::Dispatch(application);
}

// The export's calls with the time of each step; false when one failed.
struct Steps {
    double add = 0, cells = 0, send = 0, fit = 0, align = 0, show = 0;
    // The sum of the six steps. Time spent between the steps is not in it.
    double total() const { return add + cells + send + fit + align + show; }
};

// Every step runs even after a failed call, and each one overwrites its field in t, so a caller
// can pass the same Steps again. The range A:D is fixed and matches the four columns that grid()
// makes.
bool timedExport(IDispatch* application, const test::Grid& g, Steps& t) {
    using test::get;
    using test::put;
    using test::Variant;
    test::Outcome failed;
    // Hands the outcome back so that calls can be nested, and keeps the first failure, since later
    // ones often just follow from it.
    const auto check = [&](test::Outcome o) {
        if (FAILED(o.status) && SUCCEEDED(failed.status)) failed = o;
        return o;
    };
    // check records a failure only while this status is a success, so it has to start as one. With
    // a failing start value nothing would be recorded and the function would return false.
    failed.status = S_OK;
    test::Dispatch sheet, columns;
    t.add = seconds([&] {
        const test::Dispatch book =
            check(get(check(get(application, u"Workbooks")).object().get(), u"Add")).object();
        sheet = check(get(book.get(), u"Worksheets", {Variant::i2(1)})).object();
    });
    // Cells counts from 1 and the grid from 0: g[0][0] goes to Cells(1, 1), and the last text of 2
    // 500 rows, g[2499][3], to Cells(2500, 4).
    t.cells = seconds([&] {
        for (std::size_t r = 0; r < g.size(); ++r)
            for (std::size_t c = 0; c < g[r].size(); ++c)
                check(put(sheet.get(), u"Cells",
                          {Variant::index(static_cast<long>(r + 1)),
                           Variant::index(static_cast<long>(c + 1))},
                          Variant::text(g[r][c])));
    });
    // print() labels this step the bulk write: the texts assigned above reach the office when the
    // range is asked for. With the bulk write off, that work falls into the cells step instead.
    t.send = seconds([&] {
        columns =
            check(get(check(get(sheet.get(), u"Range", {Variant::text(u"A:D")})).object().get(),
                      u"EntireColumn"))
                .object();
    });
    t.fit = seconds([&] { check(test::invoke(columns.get(), u"AutoFit", DISPATCH_METHOD, {})); });
    t.align =
        seconds([&] { check(put(columns.get(), u"HorizontalAlignment", {}, Variant::i2(2))); });
    t.show = seconds([&] { check(put(application, u"Visible", {}, Variant::flag(true))); });
    if (SUCCEEDED(failed.status)) return true;
    std::fprintf(stderr, "export_bench: an export failed: %s\n",
                 test::narrow(failed.description).c_str());
    return false;
}

void print(const char* what, const Steps& t) {
    std::printf("%-46s %8.3f s\n", what, t.total());
    std::printf(
        "  add %.3f, cell calls %.3f, bulk write %.3f, autofit %.3f, align %.3f, "
        "visible %.3f\n",
        t.add, t.cells, t.send, t.fit, t.align, t.show);
}

// The office's own way to the same sheet: a new hidden document, the texts
// in one setDataArray, columns fitted and left-aligned, the window shown.
struct Direct {
    // write is measured inside total, so it is a part of it and must not be added to it.
    double total = 0, write = 0;
};

// The connection and the desktop are set up before the clock starts, just as timedExport is handed
// a finished application. UNO_QUERY_THROW raises an exception where an interface is missing, so
// the references made with it need no null test.
Direct direct(const test::Grid& g) {
    spreadsheet::UnoConnection connection = spreadsheet::UnoConnection::waitFor(
        TORVANE_OFFICE_PROGRAM_DIR, spreadsheet::pipeNameFor(spreadsheet::officeProfileDir()),
        std::chrono::seconds(30), [] { return std::string(); });
    Reference<css::frame::XComponentLoader> loader(
        css::frame::Desktop::create(connection.context()), UNO_QUERY_THROW);
    Direct d;
    d.total = seconds([&] {
        const Reference<css::sheet::XSpreadsheetDocument> doc =
            spreadsheet::newHiddenSpreadsheet(loader);
        Reference<css::container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
        d.write = seconds([&] {
            // Building the nested sequences counts towards write, because the export too has to
            // take its texts one by one.
            uno::Sequence<uno::Sequence<uno::Any>> rows(static_cast<sal_Int32>(g.size()));
            for (std::size_t r = 0; r < g.size(); ++r) {
                // The inner sequences start out empty and need their four elements before they are
                // written to.
                rows.getArray()[r].realloc(4);
                for (int c = 0; c < 4; ++c)
                    rows.getArray()[r].getArray()[c] <<=
                        rtl::OUString(reinterpret_cast<const sal_Unicode*>(g[r][c].data()),
                                      static_cast<sal_Int32>(g[r][c].size()));
            }
            // Positions count from 0 and both ends are included, hence the - 1: 2 500 rows are
            // rows 0 to 2499. setDataArray needs data of exactly the size of the range.
            Reference<css::sheet::XCellRangeData>(
                sheet->getCellRangeByPosition(0, 0, 3, static_cast<sal_Int32>(g.size()) - 1),
                UNO_QUERY_THROW)
                ->setDataArray(rows);
        });
        // A range of one row is enough to reach the four columns. The widths are fitted after the
        // write because they follow from the contents.
        Reference<css::table::XColumnRowRange> firstRow(sheet->getCellRangeByPosition(0, 0, 3, 0),
                                                        UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet>(firstRow->getColumns(), UNO_QUERY_THROW)
            ->setPropertyValue("OptimalWidth", uno::Any(true));
        Reference<css::beans::XPropertySet>(
            sheet->getCellRangeByPosition(0, 0, 3, spreadsheet::kSheetRows - 1), UNO_QUERY_THROW)
            ->setPropertyValue("HoriJustify", uno::Any(css::table::CellHoriJustify_LEFT));
        Reference<css::frame::XModel>(doc, UNO_QUERY_THROW)
            ->getCurrentController()
            ->getFrame()
            ->getContainerWindow()
            ->setVisible(true);
    });
    return d;
}

// Builds the application object inside this program rather than through its ProgID, which lets it
// pass the second argument. main reports the export through it as the one with a call per cell.
test::Dispatch cellByCellApplication() {
    spreadsheet::OfficeSettings settings;
    settings.programDir = TORVANE_OFFICE_PROGRAM_DIR;
    settings.pipeName = spreadsheet::pipeNameFor(spreadsheet::officeProfileDir());
    return test::Dispatch(spreadsheet::createApplication(spreadsheet::openOffice(settings), 1));
}

}  // namespace

// The order of the steps matters. Registration comes first because the creation looks up the
// ProgID. The small first export takes the office's starting time, so that the larger figures are
// measured against a running office.
int main() {
    const std::string command =
        std::string("'") + TORVANE_REGSVR_PATH + "' /s '" + TORVANE_SPREADSHEET_SERVER_PATH + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "export_bench: the server could not be registered\n");
        return 1;
    }
    HRESULT status = S_OK;
    {
        const char* real = std::getenv("UNO_PATH");
        ::setenv("UNO_PATH", "/nonexistent", 1);
        // The object is dropped at once, as just the time and the status are wanted. An unexpected
        // success is printed but does not stop the run.
        const double absent = seconds([&] { created(status); });
        if (real)
            ::setenv("UNO_PATH", real, 1);
        else
            ::unsetenv("UNO_PATH");
        std::printf("%-46s %8.4f s (%s)\n", "create the application, no office installed", absent,
                    FAILED(status) ? "fails, as it must" : "SUCCEEDED");
    }
    test::Dispatch starter;
    const double creation = seconds([&] { starter = created(status); });
    if (!starter) {
        std::fprintf(stderr, "export_bench: creation failed (0x%08X)\n",
                     static_cast<unsigned>(status));
        return 1;
    }
    std::printf("%-46s %8.4f s\n", "create the application, office installed", creation);
    Steps t;
    if (!timedExport(starter.get(), grid(2), t)) return 1;
    std::printf("%-46s %8.3f s\n", "first call and export, the office starting", t.total());

    const test::Grid rows2500 = grid(2500);
    test::Dispatch application = created(status);
    if (!application || !timedExport(application.get(), rows2500, t)) return 1;
    print("2 500 rows x 4 columns, export end to end", t);
    // Given the same grid as the export above, so that both ratios compare the same texts.
    const Direct d = direct(rows2500);
    std::printf("%-46s %8.3f s\n", "the office's own: document, setDataArray, ...", d.total);
    std::printf("%-46s %8.3f s\n", "  of which the one setDataArray of 10 000 texts", d.write);
    std::printf("%-46s %8.2f\n", "ratio export / the office's own", t.total() / d.total);
    // Cell calls and bulk write together do the work of the one setDataArray. With 0.20 s, 0.10 s
    // and 0.15 s the ratio is (0.20 + 0.10) / 0.15 = 2.00.
    std::printf("%-46s %8.2f\n", "ratio cell calls + bulk write / setDataArray",
                (t.cells + t.send) / d.write);
    if (!timedExport(application.get(), rows2500, t)) return 1;
    print("the same again, into the visible application", t);
    {
        // The inner block lets go of this application before the large export is measured.
        test::Dispatch cellByCell = cellByCellApplication();
        if (!timedExport(cellByCell.get(), rows2500, t)) return 1;
        print("2 500 rows, bulk write off (a call per cell)", t);
    }
    if (!timedExport(application.get(), grid(32767), t)) return 1;
    print("32 767 rows x 4 columns, export end to end", t);
    return 0;
}
