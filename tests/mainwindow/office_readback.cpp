// office_readback ROWS COLUMNS: prints what this user's office holds, read
// through a connection of its own: the open spreadsheet documents, newest
// first, each as a line
//   document <index> visible <0|1> left <one 0|1 per column, at row 1>
// followed by ROWS lines of its first sheet's texts in COLUMNS columns,
// separated by tabs. A process of its own, so that the program under test
// and the reader never share one UNO runtime. Exit status 1 on any failure.
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/text/XText.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "spreadsheet/office_install.h"
#include "spreadsheet/uno_connection.h"

namespace uno = css::uno;
using uno::Reference;
using uno::UNO_QUERY_THROW;
using Document = Reference<css::sheet::XSpreadsheetDocument>;

namespace {

void printFirstSheet(const Document& doc, int index, int rows, int columns) {
    Reference<css::container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
    Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), UNO_QUERY_THROW);
    Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<css::awt::XWindow2> window(
        model->getCurrentController()->getFrame()->getContainerWindow(), UNO_QUERY_THROW);
    std::string left;
    for (int c = 0; c < columns; ++c) {
        Reference<css::beans::XPropertySet> cell(sheet->getCellByPosition(c, 0), UNO_QUERY_THROW);
        const bool isLeft =
            cell->getPropertyValue("HoriJustify").get<css::table::CellHoriJustify>() ==
            css::table::CellHoriJustify_LEFT;
        left += isLeft ? '1' : '0';
    }
    std::printf("document %d visible %d left %s\n", index, window->isVisible() ? 1 : 0,
                left.c_str());
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < columns; ++c) {
            Reference<css::text::XText> cell(sheet->getCellByPosition(c, r), UNO_QUERY_THROW);
            if (c > 0) line += '\t';
            line += cell->getString().toUtf8().getStr();
        }
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: office_readback ROWS COLUMNS\n");
        return 2;
    }
    const int rows = std::atoi(argv[1]);
    const int columns = std::atoi(argv[2]);
    try {
        namespace sheet = torvane::spreadsheet;
        sheet::UnoConnection connection =
            sheet::UnoConnection::waitFor(sheet::officeProgramDir(TORVANE_OFFICE_PROGRAM_DIR),
                                          sheet::pipeNameFor(sheet::officeProfileDir()),
                                          std::chrono::seconds(30), [] { return std::string(); });
        auto desktop = css::frame::Desktop::create(connection.context());
        std::vector<Document> documents;
        auto all = desktop->getComponents()->createEnumeration();
        while (all->hasMoreElements()) {
            Document doc(all->nextElement(), uno::UNO_QUERY);
            if (doc.is()) documents.push_back(doc);
        }
        for (size_t i = 0; i < documents.size(); ++i)
            printFirstSheet(documents[i], static_cast<int>(i), rows, columns);
        return 0;
    } catch (const uno::Exception& e) {
        std::fprintf(stderr, "office_readback: %s\n", e.Message.toUtf8().getStr());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "office_readback: %s\n", e.what());
    }
    return 1;
}
