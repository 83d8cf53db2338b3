// Figures for the spreadsheet export through the automation server, against
// the real office on a virtual display. Run
//   tests/spreadsheet/with-xvfb <build>/bench/export_bench
// It prints: creating the application (with and without an office), the
// first call (the office starting), a 2 500-row export end to end (the
// program's own export: one Cells assignment per cell) against the same 10 000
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
#include <optional>
#include <string>

#include "spreadsheet/objects.h"
#include "spreadsheet/office_install.h"
#include "spreadsheet/sheet_address.h"
#include "spreadsheet/uno_connection.h"
#include "spreadsheet/uno_office.h"
#include "tests/spreadsheet/text_grid.h"

namespace {

namespace uno = css::uno;
using namespace torvane;
using uno::Reference;
using uno::UNO_QUERY_THROW;

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

test::Grid grid(int rows) {
    test::Grid out{{u"Family", u"Plugin Name", u"Plugin Create By", u"Plugin Created"}};
    static const char16_t* families[] = {u"Account", u"Contact", u"Opportunity"};
    for (int r = 1; r < rows; ++r) {
        const std::string n = std::to_string(r);
        out.push_back({families[r % 3], u"Group " + std::u16string(n.begin(), n.end()),
                       u"Smith, Ann", u"05/02/2004"});
    }
    return out;
}

DispatchRef created(HRESULT& status) {
    CLSID clsid;
    IDispatch* application = nullptr;
    status = CLSIDFromProgID(OLESTR("Excel.Application"), &clsid);
    if (SUCCEEDED(status))
        status = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&application));
    return DispatchRef::adopt(application);
}

// The program's own export of the grid, timed; false when it failed.
bool timedExport(IDispatch* application, const test::Grid& g, double& total) {
    std::optional<RaisedError> failed;
    total = seconds([&] { failed = test::exportGrid(application, g); });
    if (!failed) return true;
    std::fprintf(stderr, "export_bench: an export failed: %s\n", failed->description().c_str());
    return false;
}

void print(const char* what, double total) {
    std::printf("%-46s %8.3f s\n", what, total);
}

// The office's own way to the same sheet: a new hidden document, the texts
// in one setDataArray, columns fitted and left-aligned, the window shown.
struct Direct {
    double total = 0, write = 0;
};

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
            uno::Sequence<uno::Sequence<uno::Any>> rows(static_cast<sal_Int32>(g.size()));
            for (std::size_t r = 0; r < g.size(); ++r) {
                rows.getArray()[r].realloc(4);
                for (int c = 0; c < 4; ++c)
                    rows.getArray()[r].getArray()[c] <<=
                        rtl::OUString(reinterpret_cast<const sal_Unicode*>(g[r][c].data()),
                                      static_cast<sal_Int32>(g[r][c].size()));
            }
            Reference<css::sheet::XCellRangeData>(
                sheet->getCellRangeByPosition(0, 0, 3, static_cast<sal_Int32>(g.size()) - 1),
                UNO_QUERY_THROW)
                ->setDataArray(rows);
        });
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

DispatchRef cellByCellApplication() {
    spreadsheet::OfficeSettings settings;
    settings.programDir = TORVANE_OFFICE_PROGRAM_DIR;
    settings.pipeName = spreadsheet::pipeNameFor(spreadsheet::officeProfileDir());
    return DispatchRef::adopt(spreadsheet::createApplication(spreadsheet::openOffice(settings), 1));
}

}  // namespace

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
        const double absent = seconds([&] { created(status); });
        if (real)
            ::setenv("UNO_PATH", real, 1);
        else
            ::unsetenv("UNO_PATH");
        std::printf("%-46s %8.4f s (%s)\n", "create the application, no office installed", absent,
                    FAILED(status) ? "fails, as it must" : "SUCCEEDED");
    }
    DispatchRef starter;
    const double creation = seconds([&] { starter = created(status); });
    if (!starter) {
        std::fprintf(stderr, "export_bench: creation failed (0x%08X)\n",
                     static_cast<unsigned>(status));
        return 1;
    }
    std::printf("%-46s %8.4f s\n", "create the application, office installed", creation);
    double t = 0;
    if (!timedExport(starter.get(), grid(2), t)) return 1;
    print("first call and export, the office starting", t);

    const test::Grid rows2500 = grid(2500);
    DispatchRef application = created(status);
    if (!application || !timedExport(application.get(), rows2500, t)) return 1;
    print("2 500 rows x 4 columns, export end to end", t);
    const Direct d = direct(rows2500);
    std::printf("%-46s %8.3f s\n", "the office's own: document, setDataArray, ...", d.total);
    std::printf("%-46s %8.3f s\n", "  of which the one setDataArray of 10 000 texts", d.write);
    std::printf("%-46s %8.2f\n", "ratio export / the office's own", t / d.total);
    std::printf("%-46s %8.2f\n", "ratio export / the one setDataArray", t / d.write);
    if (!timedExport(application.get(), rows2500, t)) return 1;
    print("the same again, into the visible application", t);
    {
        const DispatchRef cellByCell = cellByCellApplication();
        if (!timedExport(cellByCell.get(), rows2500, t)) return 1;
        print("2 500 rows, bulk write off (a call per cell)", t);
    }
    if (!timedExport(application.get(), grid(32767), t)) return 1;
    print("32 767 rows x 4 columns, export end to end", t);
    return 0;
}
