#include "spreadsheet/uno_office.h"

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <rtl/ustring.hxx>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "spreadsheet/office_install.h"
#include "spreadsheet/office_process.h"
#include "spreadsheet/uno_connection.h"

namespace torvane::spreadsheet {

namespace uno = css::uno;
using rtl::OUString;
using rtl::OUStringToOString;
using uno::Reference;
using uno::UNO_QUERY_THROW;

namespace {

OUString toOUString(const std::u16string& text) {
    return OUString(reinterpret_cast<const sal_Unicode*>(text.data()),
                    static_cast<sal_Int32>(text.size()));
}

std::string utf8(const OUString& text) {
    return OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

// Runs an office call and turns the office's exceptions into OfficeError
// with words for the user.
template <class Work>
auto guarded(const char* doing, Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const css::lang::DisposedException&) {
        throw OfficeError(std::string("LibreOffice closed the document or ended while ") + doing +
                          ".");
    } catch (const uno::Exception& error) {
        std::string text = std::string("LibreOffice failed while ") + doing;
        if (!error.Message.isEmpty()) text += ": " + utf8(error.Message);
        throw OfficeError(text + ".");
    }
}

css::table::CellHoriJustify justification(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Left:
            return css::table::CellHoriJustify_LEFT;
        case HorizontalAlignment::Centre:
            return css::table::CellHoriJustify_CENTER;
        case HorizontalAlignment::Right:
            return css::table::CellHoriJustify_RIGHT;
        case HorizontalAlignment::General:
            break;
    }
    return css::table::CellHoriJustify_STANDARD;
}

// The frame of a document's window; a document the user closed has none.
Reference<css::frame::XFrame> frameOf(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
    Reference<css::frame::XController> controller =
        Reference<css::frame::XModel>(doc, UNO_QUERY_THROW)->getCurrentController();
    Reference<css::frame::XFrame> frame = controller.is() ? controller->getFrame() : nullptr;
    if (!frame.is()) throw css::lang::DisposedException();
    return frame;
}

// A document loaded hidden and shown later keeps its bars hidden: bring
// back the menu and the bars the user works with.
void showBars(const Reference<css::frame::XFrame>& frame) {
    Reference<css::frame::XLayoutManager> layout(
        Reference<css::beans::XPropertySet>(frame, UNO_QUERY_THROW)
            ->getPropertyValue("LayoutManager"),
        UNO_QUERY_THROW);
    layout->setVisible(true);
    for (const char* bar :
         {"private:resource/menubar/menubar", "private:resource/toolbar/standardbar",
          "private:resource/toolbar/formatobjectbar", "private:resource/toolbar/formulabar"}) {
        const OUString name = OUString::createFromAscii(bar);
        layout->createElement(name);
        layout->showElement(name);
    }
}

// Keeps a document's windows from following its changes while it lives.
class ControllersLocked {
  public:
    explicit ControllersLocked(const Reference<css::sheet::XSpreadsheetDocument>& doc)
        : model_(doc, UNO_QUERY_THROW) {
        model_->lockControllers();
    }
    ~ControllersLocked() {
        try {
            model_->unlockControllers();
        } catch (const uno::Exception&) {
            // A document that is gone has no windows to unlock.
        }
    }
    ControllersLocked(const ControllersLocked&) = delete;
    ControllersLocked& operator=(const ControllersLocked&) = delete;

  private:
    Reference<css::frame::XModel> model_;
};

class UnoOffice final : public Office {
  public:
    UnoOffice(OfficeSettings settings, bool starting) : settings_(std::move(settings)) {
        if (starting) start();
    }

    ~UnoOffice() override { end(); }

    Document addDocument() override {
        connect();
        try {
            return load();
        } catch (const OfficeError&) {
            if (pipeListening(settings_.pipeName)) throw;
        }
        // The office has ended since the last workbook (the user quit it):
        // find or start it again, as at creation.
        desktop_.clear();
        connection_.reset();
        // An office of ours that is ending would take the new one's hand-over.
        process_.waitForExit(std::chrono::seconds(10));
        if (!pipeListening(settings_.pipeName)) start(true);
        connect();
        return load();
    }

    Sheet sheet(Document document, int index) override {
        return guarded("opening a worksheet", [&] {
            Reference<css::container::XIndexAccess> sheets(documents_.at(document)->getSheets(),
                                                           UNO_QUERY_THROW);
            if (index >= sheets->getCount())
                throw OfficeError("The workbook has no worksheet " + std::to_string(index + 1) +
                                  ".");
            sheets_.push_back(
                {Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(index), UNO_QUERY_THROW),
                 document});
            return static_cast<Sheet>(sheets_.size() - 1);
        });
    }

    void writeTexts(Sheet sheet, const TextRectangle& texts) override {
        guarded("writing cells", [&] {
            uno::Sequence<uno::Sequence<uno::Any>> rows(texts.rows);
            auto* row = rows.getArray();
            std::size_t at = 0;
            for (int r = 0; r < texts.rows; ++r) {
                row[r].realloc(texts.columns);
                auto* cell = row[r].getArray();
                for (int c = 0; c < texts.columns; ++c) cell[c] <<= toOUString(texts.texts[at++]);
            }
            // A shown document would repaint while the cells arrive.
            const ControllersLocked locked(documents_.at(sheets_.at(sheet).document));
            Reference<css::sheet::XCellRangeData> range(
                sheets_.at(sheet).sheet->getCellRangeByPosition(texts.left, texts.top,
                                                                texts.left + texts.columns - 1,
                                                                texts.top + texts.rows - 1),
                UNO_QUERY_THROW);
            range->setDataArray(rows);
        });
    }

    std::u16string text(Sheet sheet, int row, int column) override {
        return guarded("reading a cell", [&] {
            Reference<css::text::XText> cell(
                sheets_.at(sheet).sheet->getCellByPosition(column, row), UNO_QUERY_THROW);
            const OUString text = cell->getString();
            return std::u16string(reinterpret_cast<const char16_t*>(text.getStr()),
                                  static_cast<std::size_t>(text.getLength()));
        });
    }

    void fitColumns(Sheet sheet, int firstColumn, int lastColumn) override {
        guarded("fitting column widths", [&] {
            Reference<css::table::XColumnRowRange> range(
                sheets_.at(sheet).sheet->getCellRangeByPosition(firstColumn, 0, lastColumn, 0),
                UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> columns(range->getColumns(), UNO_QUERY_THROW);
            columns->setPropertyValue("OptimalWidth", uno::Any(true));
        });
    }

    void align(Sheet sheet, const CellSpan& cells, HorizontalAlignment alignment) override {
        guarded("aligning cells", [&] {
            Reference<css::beans::XPropertySet> range(
                sheets_.at(sheet).sheet->getCellRangeByPosition(cells.firstColumn, cells.firstRow,
                                                                cells.lastColumn, cells.lastRow),
                UNO_QUERY_THROW);
            range->setPropertyValue("HoriJustify", uno::Any(justification(alignment)));
        });
    }

    void show(const std::vector<Document>& documents, bool visible) override {
        if (documents.empty()) return;
        connect();
        guarded("showing the workbooks", [&] {
            Reference<css::awt::XWindow> last;
            for (Document d : documents) {
                try {
                    const Reference<css::frame::XFrame> frame = frameOf(documents_.at(d));
                    Reference<css::awt::XWindow> window = frame->getContainerWindow();
                    window->setVisible(visible);
                    if (visible) showBars(frame);
                    last = window;
                } catch (const css::lang::DisposedException&) {
                    // The user closed this one.
                }
            }
            if (visible && last.is()) {
                Reference<css::awt::XTopWindow> top(last, uno::UNO_QUERY);
                if (top.is()) top->toFront();
            }
        });
    }

    void close(Document document) override {
        guarded("closing a hidden workbook", [&] {
            try {
                Reference<css::util::XCloseable>(documents_.at(document), UNO_QUERY_THROW)
                    ->close(true);
            } catch (const css::lang::DisposedException&) {
                // Closed already.
            }
        });
    }

  private:
    // Starts the office unless the one we started still runs (or always).
    void start(bool always = false) {
        if (!always && process_.state() == OfficeProcess::State::Running) return;
        std::string error;
        if (!process_.start(
                settings_.programDir + "/soffice",
                {"--nologo", "--norestore", "--nodefault", "--nolockcheck", "--invisible",
                 "--accept=pipe,name=" + settings_.pipeName + ";urp;StarOffice.ComponentContext"},
                error))
            throw OfficeError(error);
    }

    Document load() {
        return guarded("adding a workbook", [&] {
            documents_.push_back(newHiddenSpreadsheet(
                Reference<css::frame::XComponentLoader>(desktop_, UNO_QUERY_THROW)));
            return static_cast<Document>(documents_.size() - 1);
        });
    }

    // Asked while the office does not answer: a reason to give up, if any.
    // An office started here that handed over to a running one has exited
    // with 0, and the running one takes the pipe within moments; when it does
    // not, it was ending as it took the hand-over, so start again.
    std::string whyNotReached() {
        if (process_.state() != OfficeProcess::State::Exited) return {};
        if (process_.exitStatus() != 0)
            return "LibreOffice ended (status " + std::to_string(process_.exitStatus()) +
                   ") before it could be reached.";
        if (std::chrono::steady_clock::now() - process_.exitedAt() > std::chrono::seconds(3))
            start();
        return {};
    }

    // Waits for the office until the deadline, once.
    void connect() {
        if (desktop_.is()) return;
        auto connection = std::make_unique<UnoConnection>(
            UnoConnection::waitFor(settings_.programDir, settings_.pipeName, settings_.deadline,
                                   [this] { return whyNotReached(); }));
        desktop_ =
            guarded("starting", [&] { return css::frame::Desktop::create(connection->context()); });
        connection_ = std::move(connection);
    }

    // An office this object started ends with it unless it holds documents:
    // the shown workbooks stay open for the user, and an office the user
    // already ran (ours handed over to it) is never ended.
    void end() {
        // The process we started still runs only when it is the office; when
        // it handed over to a running office, it has exited.
        const bool ours = process_.state() == OfficeProcess::State::Running;
        bool terminating = false;
        if (connection_) {
            try {
                documents_.clear();
                sheets_.clear();
                if (ours && !desktop_->getComponents()->createEnumeration()->hasMoreElements())
                    terminating = desktop_->terminate();
            } catch (const uno::Exception&) {
                // An office that is gone needs no ending.
            }
            desktop_.clear();
            connection_.reset();
        } else if (ours) {
            // Never reached, so it showed nothing.
            process_.end(std::chrono::seconds(5));
            return;
        }
        if (terminating && !process_.waitForExit(std::chrono::seconds(10)))
            process_.end(std::chrono::seconds(5));
    }

    OfficeSettings settings_;
    OfficeProcess process_;
    std::unique_ptr<UnoConnection> connection_;
    Reference<css::frame::XDesktop2> desktop_;
    std::vector<Reference<css::sheet::XSpreadsheetDocument>> documents_;
    struct SheetOf {
        Reference<css::sheet::XSpreadsheet> sheet;
        Document document;
    };
    std::vector<SheetOf> sheets_;
};

}  // namespace

std::unique_ptr<Office> openOffice(const OfficeSettings& settings) {
    const std::string missing = missingForSpreadsheets(settings.programDir, std::getenv("DISPLAY"));
    if (!missing.empty()) throw OfficeError(missing);
    // The bridge writes to the office's pipe with plain writes: an office that
    // ends during a call would end this process with SIGPIPE instead of
    // failing the call. A disposition the program chose itself is kept.
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
    return std::make_unique<UnoOffice>(settings, !pipeListening(settings.pipeName));
}

}  // namespace torvane::spreadsheet
