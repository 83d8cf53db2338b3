// The server end to end: created by its programmatic identifier through the
// object model, driven as an export drives it, against the real office on
// the virtual display that with-xvfb provides, and read back through a
// connection of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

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
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "spreadsheet/office_install.h"
#include "spreadsheet/sheet_address.h"
#include "spreadsheet/uno_connection.h"
#include "tests/spreadsheet/export_calls.h"

namespace torvane::test {
namespace {

namespace uno = css::uno;
using rtl::OUString;
using uno::Reference;
using uno::UNO_QUERY_THROW;

// Runs the registration tool on the server library in a shell and returns its exit code, or -1
// when the shell could not be started or the command did not exit normally. The options stand
// unquoted in the command, so "/u /s" reaches the tool as two arguments. Its output is thrown
// away, which leaves the code as the only sign of failure.
int runRegsvr(const std::string& options) {
    const std::string command = std::string("'") + TORVANE_REGSVR_PATH + "' " + options + " '" +
                                TORVANE_SPREADSHEET_SERVER_PATH + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, so it has to be unpacked before it can be
    // compared with 0.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A configuration folder (registry store and office profile) with the
// server registered in it, for as long as the object lives.
class ConfigHome {
  public:
    // The new folder is a sibling of the current one: with XDG_CONFIG_HOME at /tmp/run/config and
    // the name "no-office" it becomes /tmp/run/no-office. A folder that exists already is accepted
    // and used with what it holds.
    explicit ConfigHome(const std::string& name) {
        const char* base = std::getenv("XDG_CONFIG_HOME");
        previous_ = base ? base : "";
        path_ = std::filesystem::path(previous_).parent_path() / name;
        std::filesystem::create_directories(path_);
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
        // Registration has to follow the setenv, because the tool is a child process that finds
        // the registry through the variable it inherits. It is an EXPECT because a fatal assertion
        // cannot be used in a constructor.
        EXPECT_EQ(runRegsvr("/s"), 0);
    }
    // Only the variable goes back; the folder and the registration in it stay on disk.
    ~ConfigHome() { ::setenv("XDG_CONFIG_HOME", previous_.c_str(), 1); }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

  private:
    std::string previous_;
    std::filesystem::path path_;
};

// Sets an environment variable (or takes it away) for a while.
class EnvironmentChange {
  public:
    // A null value removes the variable, while "" sets it to an empty string. The old value is
    // copied before the change, since the pointer from getenv need not survive a setenv.
    EnvironmentChange(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Tells a variable that was unset from one that was empty, so each goes back to exactly the
    // state it had.
    ~EnvironmentChange() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvironmentChange(const EnvironmentChange&) = delete;
    EnvironmentChange& operator=(const EnvironmentChange&) = delete;

  private:
    // Kept as a pointer, not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable did not exist before the change.
    std::optional<std::string> old_;
};

// Looks up the class by its programmatic identifier, then creates it in this process. A failed
// lookup skips the creation, so the status passed out is that of the first step that failed, and
// the returned Dispatch is then empty.
Dispatch createApplication(HRESULT* status = nullptr) {
    CLSID clsid;
    IDispatch* application = nullptr;
    HRESULT hr = CLSIDFromProgID(OLESTR("Excel.Application"), &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&application));
    if (status) *status = hr;
    return Dispatch(application);
}

// Worked out anew at each call, because the profile folder follows XDG_CONFIG_HOME and a
// ConfigHome changes that. A name kept from before such a change would lead to another profile's
// office.
std::string pipeName() {
    return spreadsheet::pipeNameFor(spreadsheet::officeProfileDir());
}

// Offices running on the current configuration folder.
int officesOnThisProfile() {
    // Compared with whole environment entries, so a folder whose name merely begins with this one
    // is not counted.
    const std::string wanted = std::string("XDG_CONFIG_HOME=") + std::getenv("XDG_CONFIG_HOME");
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // Entries of /proc that are no processes have no comm file; getline fails on them and they
        // are skipped, as is a process that ended during the walk.
        if (!std::getline(comm, name) || name != "soffice.bin") continue;
        std::ifstream environ(entry.path() / "environ");
        std::string variable;
        // The entries in environ are separated by NUL characters, not by line ends. A file that
        // cannot be read yields none and counts nothing.
        while (std::getline(environ, variable, '\0'))
            if (variable == wanted) ++count;
    }
    return count;
}

// Polls every 100 ms for about 20 seconds, since an office needs time to end after the call that
// caused it. The condition is tried before the clock is looked at, so one that already holds
// returns without sleeping.
bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The test's own view of the office.
class Reader {
  public:
    // Waits up to 30 seconds for the office on the current profile's pipe. The profile is read
    // from the environment here, so a Reader must be made after the ConfigHome it is meant for.
    Reader()
        : connection_(spreadsheet::UnoConnection::waitFor(TORVANE_OFFICE_PROGRAM_DIR, pipeName(),
                                                          std::chrono::seconds(30),
                                                          [] { return std::string(); })),
          desktop_(css::frame::Desktop::create(connection_.context())) {}

    // The query without a throw gives an empty reference for a component that is no spreadsheet,
    // which is how other windows of the office are left out. The office's own order is kept, and
    // the export test relies on it.
    std::vector<Reference<css::sheet::XSpreadsheetDocument>> documents() const {
        std::vector<Reference<css::sheet::XSpreadsheetDocument>> out;
        auto all = desktop_->getComponents()->createEnumeration();
        while (all->hasMoreElements()) {
            Reference<css::sheet::XSpreadsheetDocument> doc(all->nextElement(), uno::UNO_QUERY);
            if (doc.is()) out.push_back(doc);
        }
        return out;
    }

    // Quits the office, as a user does with File, Exit.
    void quitOffice() const {
        // The documents are closed before the office is asked to end, so that none of them can
        // hold it back. The loop runs over a list collected beforehand, so closing does not
        // disturb an enumeration.
        for (const auto& doc : documents())
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
        desktop_->terminate();
    }

  private:
    // Must stay above desktop_: members are initialised in this order, and the desktop is created
    // from the connection's context. Destruction runs the other way, so the desktop is let go
    // while the connection still stands.
    spreadsheet::UnoConnection connection_;
    Reference<css::frame::XDesktop2> desktop_;
};

using Document = Reference<css::sheet::XSpreadsheetDocument>;

// The sheets collection is asked for its index interface because getSheets returns the one that
// works by name. The index counts from 0.
Reference<css::sheet::XSpreadsheet> firstSheet(const Document& doc) {
    Reference<css::container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
    return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW);
}

// Takes the row first, as the grids do, and swaps the two for getCellByPosition, which wants the
// column first. The type is passed out beside the text because a number or a formula also has a
// string, so equal text alone would not prove that the cell holds text.
std::u16string textAt(const Reference<css::sheet::XSpreadsheet>& sheet, int row, int column,
                      css::table::CellContentType& type) {
    Reference<css::table::XCell> cell = sheet->getCellByPosition(column, row);
    type = cell->getType();
    const OUString text = Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString();
    return std::u16string(reinterpret_cast<const char16_t*>(text.getStr()),
                          static_cast<std::size_t>(text.getLength()));
}

// Widths belong to the column object, not to its cells, so they are reached through the sheet's
// column range. The index counts from 0: 4 is column E.
Reference<css::beans::XPropertySet> column(const Reference<css::sheet::XSpreadsheet>& sheet,
                                           int index) {
    Reference<css::table::XColumnRowRange> range(sheet, UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(range->getColumns()->getByIndex(index),
                                               UNO_QUERY_THROW);
}

// Documents that are in `after` and not in `before`.
std::vector<Document> added(const std::vector<Document>& before,
                            const std::vector<Document>& after) {
    // References compare by the identity of the object behind them, so a document fetched twice
    // over the connection is still recognised as the same one.
    std::vector<Document> out;
    for (const Document& doc : after) {
        bool old = false;
        for (const Document& b : before) old = old || b == doc;
        if (!old) out.push_back(doc);
    }
    return out;
}

// Mostly entries that a spreadsheet would turn into something else if they were typed in: a
// formula, leading zeros, dates, a time, a leading apostrophe, a negative number, a truth value
// and a percentage. The third row has an empty entry, whose cell must stay empty.
const Grid kGrid = {
    {u"Family", u"Plugin Name", u"Plugin Create By", u"Plugin Created"},
    {u"Account", u"=1+1", u"Smith", u"05/02/2004"},
    {u"Contact", u"0012", u"", u"2004-02-05"},
    {u"Opportunity", u"'quoted", u"Jones, Ann", u"12:30"},
    {u"Account", u"-5", u"TRUE", u"50%"},
};

// Everything the export promises of its sheet.
void expectExported(const Document& doc, const Grid& grid) {
    const auto sheet = firstSheet(doc);
    for (int r = 0; r < static_cast<int>(grid.size()); ++r) {
        // Five columns for a grid of four: column E must have been left alone.
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE("row " + std::to_string(r + 1) + " column " + std::to_string(c + 1));
            css::table::CellContentType type;
            const std::u16string text = textAt(sheet, r, c, type);
            // The test for column 4 has to come first, since the grid's rows end at index 3 and
            // grid[r][4] would read past them.
            if (c == 4 || grid[r][c].empty()) {
                EXPECT_EQ(type, css::table::CellContentType_EMPTY);
            } else {
                // This is what catches a conversion: "=1+1" taken as a formula or "50%" as a
                // number would have another content type.
                EXPECT_EQ(type, css::table::CellContentType_TEXT);
                EXPECT_EQ(narrow(text), narrow(grid[r][c]));
            }
        }
    }
    css::table::CellContentType below;
    // The row just below the grid, index 5 for the five rows of kGrid, shows that nothing was
    // written past the end.
    textAt(sheet, static_cast<int>(grid.size()), 0, below);
    EXPECT_EQ(below, css::table::CellContentType_EMPTY);

    // Column E is not fitted by the export, so its width serves as the unfitted one to compare
    // with.
    const sal_Int32 plainWidth = column(sheet, 4)->getPropertyValue("Width").get<sal_Int32>();
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE("column " + std::to_string(c + 1));
        auto properties = column(sheet, c);
        const sal_Int32 width = properties->getPropertyValue("Width").get<sal_Int32>();
        // Fitted: a width of its own, which fitting once more keeps.
        EXPECT_NE(width, plainWidth);
        // Setting this makes the office fit the column again; an unchanged width shows that the
        // export had already fitted it to its contents.
        properties->setPropertyValue("OptimalWidth", uno::Any(true));
        EXPECT_EQ(properties->getPropertyValue("Width").get<sal_Int32>(), width);
        // Two rows at the top, one far below the data and the last of the sheet: the alignment
        // must cover the whole column, not just the cells written.
        for (int row : {0, 1, 5000, spreadsheet::kSheetRows - 1}) {
            Reference<css::beans::XPropertySet> cell(sheet->getCellByPosition(c, row),
                                                     UNO_QUERY_THROW);
            EXPECT_EQ(cell->getPropertyValue("HoriJustify").get<css::table::CellHoriJustify>(),
                      css::table::CellHoriJustify_LEFT);
        }
    }
    // The alignment must stop at column D, so E1 still has the standard one.
    Reference<css::beans::XPropertySet> e(sheet->getCellByPosition(4, 0), UNO_QUERY_THROW);
    EXPECT_EQ(e->getPropertyValue("HoriJustify").get<css::table::CellHoriJustify>(),
              css::table::CellHoriJustify_STANDARD);

    // The model knows its window only through the controller and its frame, and that window is
    // what tells a shown workbook from a hidden one.
    Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<css::frame::XFrame> frame = model->getCurrentController()->getFrame();
    Reference<css::awt::XWindow2> window(frame->getContainerWindow(), UNO_QUERY_THROW);
    EXPECT_TRUE(window->isVisible());
}

// Registers the server once in the configuration folder the program was started with, for the
// tests that make no ConfigHome of their own. A fatal failure here keeps the tests from running.
class Environment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(runRegsvr("/s"), 0); }
};

// ------------------------------------------------------------------ cases

TEST(SpreadsheetServer, CreationFailsAtOnceWithoutADisplayOrAnOffice) {
    // Created first, so that the count of offices below covers this folder alone and not an office
    // that another test left running.
    ConfigHome home("no-office");
    for (const auto& [variable, value] : {std::pair<const char*, const char*>{"DISPLAY", nullptr},
                                          {"DISPLAY", ""},
                                          {"UNO_PATH", "/nonexistent/libreoffice/program"}}) {
        SCOPED_TRACE(std::string(variable) + "=" + (value ? value : "(unset)"));
        // Undone at the end of each round, so each case differs from the normal environment in one
        // variable only.
        EnvironmentChange change(variable, value);
        // Starts as a success, so the FAILED check holds only if creation really reported an
        // error.
        HRESULT status = S_OK;
        EXPECT_FALSE(createApplication(&status));
        EXPECT_TRUE(FAILED(status));
        EXPECT_EQ(officesOnThisProfile(), 0);
    }
}

// Creation succeeds here because the folder holds the files of a real installation. The failure
// shows only when a workbook is asked for, and must then arrive as an exception with a
// description.
TEST(SpreadsheetServer, AnOfficeThatCannotStartIsReportedByTheFirstCall) {
    ConfigHome home("failing-office");
    // An installation whose soffice ends at once with status 3.
    const auto fake = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "program";
    std::filesystem::create_directories(fake);
    // Everything but soffice is linked to the real installation. That one is left out because
    // writing the script through a link would go to the installed file.
    for (const auto& entry : std::filesystem::directory_iterator(TORVANE_OFFICE_PROGRAM_DIR))
        if (entry.path().filename() != "soffice")
            std::filesystem::create_symlink(entry.path(), fake / entry.path().filename());
    std::ofstream(fake / "soffice") << "#!/bin/sh\nexit 3\n";
    // The stream creates the file without the right to execute, and the script could not be
    // started like that.
    std::filesystem::permissions(fake / "soffice", std::filesystem::perms::owner_all);
    EnvironmentChange change("UNO_PATH", fake.c_str());

    Dispatch application = createApplication();
    ASSERT_TRUE(application);
    const Outcome books = get(application.get(), u"Workbooks");
    // Asking for the collection still succeeds; Add is the first call that needs the office
    // itself.
    ASSERT_EQ(books.status, S_OK);
    const Outcome add = get(books.object().get(), u"Add");
    EXPECT_EQ(add.status, DISP_E_EXCEPTION);
    EXPECT_EQ(narrow(add.description), "LibreOffice ended (status 3) before it could be reached.");
    EXPECT_EQ(narrow(add.source), "Spreadsheet (LibreOffice Calc)");
}

TEST(SpreadsheetServer, ExportsTwiceIntoTwoShownWorkbooksOfOneOfficeThatStaysAfterRelease) {
    {
        // The inner block releases the application before the checks, so they see what outlives
        // it.
        Dispatch application = createApplication();
        ASSERT_TRUE(application);
        const Outcome first = exportGrid(application.get(), kGrid);
        ASSERT_EQ(first.status, S_OK) << narrow(first.description);
        // A header without data rows is the smallest export: one row, with row 2 expected to be
        // empty.
        const Grid headerOnly = {kGrid[0]};
        const Outcome second = exportGrid(application.get(), headerOnly);
        ASSERT_EQ(second.status, S_OK) << narrow(second.description);
    }
    // Released: both workbooks are still open, in the one office.
    EXPECT_EQ(officesOnThisProfile(), 1);
    // Connects on its own after the server's objects are gone, so it sees the office's state and
    // not the server's idea of it.
    Reader reader;
    const auto documents = reader.documents();
    ASSERT_EQ(documents.size(), 2u);
    // The office lists the newest first.
    expectExported(documents[1], kGrid);
    expectExported(documents[0], {kGrid[0]});
}

// Makes no ConfigHome, so it works in the shared folder, where the export test above leaves its
// office running. The Reader connects before the application exists, and `before` is the state
// that the release must restore.
TEST(SpreadsheetServer, AnOfficeAlreadyRunningIsNeverEndedAndHiddenWorkbooksAreClosed) {
    Reader reader;
    const auto before = reader.documents();
    {
        Dispatch application = createApplication();
        ASSERT_TRUE(application);
        // Visible is never set, so this workbook stays hidden and belongs to the application,
        // whose release closes it.
        const Outcome add = get(get(application.get(), u"Workbooks").object().get(), u"Add");
        ASSERT_EQ(add.status, S_OK) << narrow(add.description);
        EXPECT_EQ(added(before, reader.documents()).size(), 1u);
    }
    EXPECT_TRUE(added(before, reader.documents()).empty());
    // With no document added, an equal count shows that none of the earlier ones was closed
    // either.
    EXPECT_EQ(reader.documents().size(), before.size());
    EXPECT_TRUE(spreadsheet::pipeListening(pipeName()));
}

TEST(SpreadsheetServer, AnOfficeStartedAndNeverShownEndsWithTheApplication) {
    ConfigHome home("never-shown");
    {
        // Released without a single call: no office may remain from that.
        Dispatch unused = createApplication();
        ASSERT_TRUE(unused);
    }
    EXPECT_TRUE(eventually([] { return officesOnThisProfile() == 0; }));
    {
        Dispatch application = createApplication();
        ASSERT_TRUE(application);
        const Dispatch books = get(application.get(), u"Workbooks").object();
        Outcome add = get(books.get(), u"Add");
        ASSERT_EQ(add.status, S_OK) << narrow(add.description);
        EXPECT_EQ(officesOnThisProfile(), 1);

        // The user quits the office: the next workbook starts it again.
        Reader().quitOffice();
        // The next Add must meet an office that is gone, not one still on its way out, so the test
        // waits for the pipe to close. The Reader above is a temporary, so its connection has
        // ended by now.
        ASSERT_TRUE(eventually([] { return !spreadsheet::pipeListening(pipeName()); }));
        // Uses the same collection object as before: the server has to notice that the office
        // ended and start another without the caller creating a new application.
        add = get(books.get(), u"Add");
        ASSERT_EQ(add.status, S_OK) << narrow(add.description);
        // The new office holds only the workbook just added; nothing from the old one comes back.
        EXPECT_EQ(Reader().documents().size(), 1u);
    }
    EXPECT_TRUE(eventually([] { return officesOnThisProfile() == 0; }));
    EXPECT_FALSE(spreadsheet::pipeListening(pipeName()));
}

TEST(SpreadsheetServer, UnregisteringRemovesTheClassAndItsName) {
    // A folder of its own, so that removing the registration does not take it from the other
    // tests.
    ConfigHome home("unregistered");
    CLSID clsid;
    // The name must be found first, or the failed lookup below would prove nothing about
    // unregistering.
    ASSERT_EQ(CLSIDFromProgID(OLESTR("Excel.Application"), &clsid), S_OK);
    ASSERT_EQ(runRegsvr("/u /s"), 0);
    EXPECT_EQ(CLSIDFromProgID(OLESTR("Excel.Application"), &clsid), CO_E_CLASSSTRING);
    const auto hive = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "registry" /
                      "HKEY_CLASSES_ROOT.reg";
    // The stored file is searched as plain text, because a failed lookup by name would not show an
    // entry left behind under the class.
    std::ifstream file(hive);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text.find("A05E200A"), std::string::npos) << text;
    EXPECT_EQ(text.find("Excel.Application"), std::string::npos) << text;
}

}  // namespace
}  // namespace torvane::test

// The framework takes ownership of the environment object and deletes it itself. It has to be
// added before the tests are run, or its SetUp would not be called.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new torvane::test::Environment);
    return RUN_ALL_TESTS();
}
