// The server's rules without an office: cell blocks, addresses, the
// installation check, and the automation objects over a recording office.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "spreadsheet/cell_block.h"
#include "spreadsheet/objects.h"
#include "spreadsheet/office_install.h"
#include "spreadsheet/sheet_address.h"
#include "tests/spreadsheet/export_calls.h"

namespace torvane::spreadsheet {
namespace {

using test::Dispatch;
using test::get;
using test::invoke;
using test::narrow;
using test::put;
using test::Variant;

// ------------------------------------------------------------- cell blocks

struct Write {
    // Counted from 0, as the block counts them, while the callers of the Cells property count from
    // 1.
    int row, column;
};

// One sequence of writes to a fresh block. taken[i] is the expected answer to writes[i], so the
// two lists must be equally long; the rectangles are those left after the last write.
struct BlockCase {
    const char* what;
    std::vector<Write> writes;
    std::vector<bool> taken;
    // The rectangles as "top,left rows x columns".
    std::vector<std::string> rectangles;
};

// The block accepts cells in reading order. The first row may grow until the second begins, which
// fixes the width; after that each row must be filled before the next starts. The result is one
// rectangle of full rows and, if the last row is unfinished, a second one for it: two full rows of
// two and one more cell give "1,0 2x2" and "3,0 1x1".
TEST(CellBlock, TakesWritesThatContinueItRowByRow) {
    const BlockCase cases[] = {
        {"one row grows to the right", {{0, 0}, {0, 1}, {0, 2}}, {1, 1, 1}, {"0,0 1x3"}},
        {"rows of the first row's width",
         {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}},
         {1, 1, 1, 1, 1},
         {"1,0 2x2", "3,0 1x1"}},
        {"a row may not start before the last is full",
         {{0, 0}, {0, 1}, {1, 0}, {2, 0}},
         {1, 1, 1, 0},
         {"0,0 1x2", "1,0 1x1"}},
        {"a gap is refused", {{0, 0}, {0, 2}}, {1, 0}, {"0,0 1x1"}},
        {"a row cannot outgrow the first", {{0, 0}, {1, 0}, {1, 1}}, {1, 1, 0}, {"0,0 2x1"}},
        {"a cell held is rewritten in place", {{0, 0}, {0, 1}, {0, 0}}, {1, 1, 1}, {"0,0 1x2"}},
        {"a cell not yet written is not held",
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 5}},
         {1, 1, 1, 1, 0},
         {"0,0 2x2"}},
        {"writing upwards is refused", {{5, 3}, {4, 3}}, {1, 0}, {"5,3 1x1"}},
    };
    // Each case starts with an empty block, and a refused write must leave it as it was: the
    // rectangles are compared after refusals too.
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        CellBlock block;
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            // Gives each write a text of its own: t0, t1 and so on. Only the number of texts is
            // checked here; the next test checks their places.
            std::u16string text = u"t" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            EXPECT_EQ(block.add(c.writes[i].row, c.writes[i].column, std::move(text)), c.taken[i])
                << "write " << i;
        }
        std::vector<std::string> got;
        for (const TextRectangle& r : block.rectangles()) {
            got.push_back(std::to_string(r.top) + "," + std::to_string(r.left) + " " +
                          std::to_string(r.rows) + "x" + std::to_string(r.columns));
            // A rectangle carries one text for each of its cells, without gaps, so the count must
            // equal rows times columns.
            EXPECT_EQ(r.texts.size(), static_cast<std::size_t>(r.rows * r.columns));
        }
        EXPECT_EQ(got, c.rectangles);
    }
}

TEST(CellBlock, KeepsTheTextsInTheirCellsAndARefusedTextWhole) {
    CellBlock block;
    EXPECT_TRUE(block.add(0, 0, u"a"));
    EXPECT_TRUE(block.add(0, 1, u"b"));
    EXPECT_TRUE(block.add(1, 0, u"c"));
    // Overwrites a cell of the first row after the second has begun. The new text must replace the
    // old one at its place and neither be appended nor change the shape.
    EXPECT_TRUE(block.add(0, 1, u"B"));
    std::u16string refused = u"far away";
    // std::move is only a cast, so the string is emptied only if add really takes it. A refusing
    // add must leave it alone, so that the caller still has the text to put elsewhere.
    EXPECT_FALSE(block.add(9, 9, std::move(refused)));
    EXPECT_EQ(refused, u"far away");
    const auto rectangles = block.rectangles();
    ASSERT_EQ(rectangles.size(), 2u);
    // The width is 2, so row 0 is full and forms the first rectangle; row 1 holds only its first
    // cell and becomes the second.
    EXPECT_EQ(rectangles[0].texts, (std::vector<std::u16string>{u"a", u"B"}));
    EXPECT_EQ(rectangles[1].texts, (std::vector<std::u16string>{u"c"}));
}

// --------------------------------------------------------------- addresses

TEST(SheetAddress, CellsBlocksAndWholeColumns) {
    // Spans count from 0 and include both ends, in the order top row, first column, last row, last
    // column. "$A$1:D9" is {0, 0, 8, 3}, since D is column 3 and row 9 has index 8. The bottom
    // row, number 1048576, therefore has index 1048575.
    const int last = kSheetRows - 1;
    const struct {
        const char16_t* text;
        std::optional<CellSpan> span;
    } cases[] = {
        {u"A:D", CellSpan{0, 0, last, 3}},
        {u"a:d", CellSpan{0, 0, last, 3}},
        {u"D:A", CellSpan{0, 0, last, 3}},
        {u"C", CellSpan{0, 2, last, 2}},
        {u"B2", CellSpan{1, 1, 1, 1}},
        {u"$A$1:D9", CellSpan{0, 0, 8, 3}},
        {u"XFD1048576", CellSpan{last, kSheetColumns - 1, last, kSheetColumns - 1}},
        {u"XFE1", std::nullopt},
        {u"A1048577", std::nullopt},
        {u"A0", std::nullopt},
        {u"A1:D", std::nullopt},
        {u"", std::nullopt},
        {u"A:D ", std::nullopt},
        {u"1:3", std::nullopt},
    };
    // Letter case, dollar signs and the order of the columns make no difference. Refused are the
    // first column and the first row past the sheet's edge, row 0, a cell paired with a bare
    // column, rows without columns, a trailing space and the empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_EQ(parseAddress(c.text), c.span);
    }
    // A span counts as whole columns when it reaches from the first row to the last, which is what
    // AutoFit asks for.
    EXPECT_TRUE(parseAddress(u"A:D")->wholeColumns());
    EXPECT_FALSE(parseAddress(u"A1:D9")->wholeColumns());
}

// Left can be written in two ways, 2 and -4131. A number without a meaning here gives no value
// instead of falling back to General, so the caller can refuse it with a message.
TEST(SheetAddress, AlignmentNumbers) {
    EXPECT_EQ(alignmentFromNumber(2), HorizontalAlignment::Left);
    EXPECT_EQ(alignmentFromNumber(-4131), HorizontalAlignment::Left);
    EXPECT_EQ(alignmentFromNumber(-4108), HorizontalAlignment::Centre);
    EXPECT_EQ(alignmentFromNumber(-4152), HorizontalAlignment::Right);
    EXPECT_EQ(alignmentFromNumber(1), HorizontalAlignment::General);
    EXPECT_EQ(alignmentFromNumber(3), std::nullopt);
    EXPECT_EQ(alignmentFromNumber(0), std::nullopt);
}

// ------------------------------------------------------------ installation

class Folder {
  public:
    // Makes a new, empty folder in the temporary directory. mkdtemp writes the unique part over
    // the X characters of the string it is given, so the buffer must be writable and holds the
    // real path afterwards.
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torvane-office-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // The overload with an error code is used because an exception must not leave a destructor; a
    // folder that cannot be removed is simply left.
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // An empty file is enough, since the installation check is satisfied by files that exist and
    // have no content.
    void touch(const std::string& name) const { std::ofstream(path_ / name) << ""; }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// The installation is built up piece by piece, and the message must name the first thing still
// missing: the office, then Calc, then the part that shows windows, then the display. An empty
// message means that nothing is missing.
TEST(OfficeInstall, SaysWhatIsMissingForShowingASpreadsheet) {
    Folder office;
    EXPECT_NE(missingForSpreadsheets(office.path(), ":0").find("not installed"), std::string::npos);
    for (const char* file : {"soffice", "soffice.bin", "types.rdb"}) office.touch(file);
    EXPECT_NE(missingForSpreadsheets(office.path(), ":0").find("Calc"), std::string::npos);
    office.touch("libsclo.so");
    EXPECT_NE(missingForSpreadsheets(office.path(), ":0").find("cannot show windows"),
              std::string::npos);
    office.touch("libvclplug_genlo.so");
    // A null display stands for a variable that is not set and counts the same as an empty one.
    EXPECT_NE(missingForSpreadsheets(office.path(), nullptr).find("no display"), std::string::npos);
    EXPECT_NE(missingForSpreadsheets(office.path(), "").find("no display"), std::string::npos);
    EXPECT_EQ(missingForSpreadsheets(office.path(), ":0"), "");
}

TEST(OfficeInstall, OnePipePerProfile) {
    // The name must come out the same each time for one profile, since that is how a second
    // connection finds an office already running. Different profiles must not meet on one pipe.
    EXPECT_EQ(pipeNameFor("/home/a/.config/libreoffice/4"),
              pipeNameFor("/home/a/.config/libreoffice/4"));
    EXPECT_NE(pipeNameFor("/home/a/.config/libreoffice/4"), pipeNameFor("/tmp/test/libreoffice/4"));
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(pipeNameFor("/x").rfind("torvane-calc-", 0), 0u);
    ::setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    // The profile lies below XDG_CONFIG_HOME, which is why changing that variable also changes the
    // pipe.
    EXPECT_EQ(officeProfileDir(), "/somewhere/libreoffice/4");
}

// ------------------------------------------------- objects over an office

// Records what reaches the office; fails writes from a given one on.
class RecordingOffice final : public Office {
  public:
    // Holds the log by reference, so the log must outlive the office. It belongs to the test
    // fixture, which lets a test read it after the application and its office are gone.
    explicit RecordingOffice(std::vector<std::string>& log) : log_(log) {}
    // Documents are numbered from 0 in the order they are added, and the number is the handle used
    // in the later entries.
    Document addDocument() override {
        log_.push_back("add " + std::to_string(documents_));
        return documents_++;
    }
    // Makes a handle from which both numbers can be read: sheet 0 of document 1 is 100. The index
    // counts from 0 here, so Worksheets(1) is logged as "sheet 0/0".
    Sheet sheet(Document document, int index) override {
        log_.push_back("sheet " + std::to_string(document) + "/" + std::to_string(index));
        return document * 100 + index;
    }
    // One entry for each write, however many cells it carries, so the number of entries shows how
    // well the texts were gathered. The form is sheet, top,left, rows x columns, and the texts row
    // by row.
    void writeTexts(Sheet sheet, const TextRectangle& t) override {
        std::string texts;
        for (const auto& text : t.texts) texts += (texts.empty() ? "" : "|") + narrow(text);
        log_.push_back("write " + std::to_string(sheet) + " " + std::to_string(t.top) + "," +
                       std::to_string(t.left) + " " + std::to_string(t.rows) + "x" +
                       std::to_string(t.columns) + " " + texts);
        // Thrown after the entry is logged, so a failed write is still seen to have been tried.
        // The objects must turn this exception into an automation error with the same text.
        if (failWrites) throw OfficeError("LibreOffice closed the document or ended.");
    }
    std::u16string text(Sheet, int row, int column) override {
        log_.push_back("read " + std::to_string(row) + "," + std::to_string(column));
        return u"read";
    }
    void fitColumns(Sheet sheet, int first, int last) override {
        log_.push_back("fit " + std::to_string(sheet) + " " + std::to_string(first) + "-" +
                       std::to_string(last));
    }
    // The alignment is logged as the number of its enumerator: 1 for left and 3 for right in the
    // tests below.
    void align(Sheet, const CellSpan& cells, HorizontalAlignment a) override {
        log_.push_back("align " + std::to_string(cells.firstColumn) + "-" +
                       std::to_string(cells.lastColumn) + (cells.wholeColumns() ? " whole " : " ") +
                       std::to_string(static_cast<int>(a)));
    }
    // The documents' numbers are joined without a separator: "hide 01" means documents 0 and 1 in
    // a single call.
    void show(const std::vector<Document>& documents, bool visible) override {
        std::string which;
        for (Document d : documents) which += std::to_string(d);
        log_.push_back(std::string(visible ? "show " : "hide ") + which);
    }
    void close(Document document) override { log_.push_back("close " + std::to_string(document)); }

    // May be switched in the middle of a test, through the fixture's `recording` pointer.
    bool failWrites = false;

  private:
    std::vector<std::string>& log_;
    int documents_ = 0;
};

class Objects : public ::testing::Test {
  protected:
    // Builds the objects over a recording office. The bound is the number of cell texts gathered
    // before they are sent on without being asked for; 1 sends each at once.
    Dispatch application(std::size_t bound = kDefaultBound) {
        auto office = std::make_unique<RecordingOffice>(log);
        // The plain pointer is taken before the ownership moves into the application, and is valid
        // only while that application lives.
        recording = office.get();
        return Dispatch(createApplication(std::move(office), bound));
    }
    // Leaves exactly two entries in the log, the added document and its sheet, which the tests
    // subtract or look for. The workbook and the collection are released on return, so the sheet
    // must work without the caller holding them.
    Dispatch sheetOf(const Dispatch& app) {
        const Dispatch book = get(get(app.get(), u"Workbooks").object().get(), u"Add").object();
        return get(book.get(), u"Worksheets", {Variant::i2(1)}).object();
    }

    std::vector<std::string> log;
    RecordingOffice* recording = nullptr;
};

TEST_F(Objects, AnExportReachesTheOfficeAsOneWriteThenItsOtherCalls) {
    {
        Dispatch app = application();
        const test::Grid grid = {
            {u"Family", u"Plugin Name", u"Plugin Create By", u"Plugin Created"},
            {u"Account", u"=1+1", u"Smith", u"05/02/2004"}};
        EXPECT_EQ(test::exportGrid(app.get(), grid).status, S_OK);
    }
    // The eight cells arrive as one write of 2 rows by 4 columns, and it comes before the fitting,
    // which needs the texts in place to find the widths. No close follows, since the workbook was
    // shown before the release.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "add 0", "sheet 0/0",
                       "write 0 0,0 2x4 Family|Plugin Name|Plugin Create By|Plugin Created|"
                       "Account|=1+1|Smith|05/02/2004",
                       "fit 0 0-3", "align 0-3 whole 1", "show 0"}));
}

TEST_F(Objects, CellWritesAreSentAtTheBoundOrOnePerCallWithoutBulk) {
    for (std::size_t bound : {3u, 1u}) {
        SCOPED_TRACE(bound);
        // Releasing the previous round's application closes its hidden workbook and so adds an
        // entry; clearing here keeps that out of the count.
        log.clear();
        Dispatch app = application(bound);
        Dispatch sheet = sheetOf(app);
        // Four cells side by side in row 1. The odd spelling of the name shows that letter case
        // does not matter.
        for (short c = 1; c <= 4; ++c)
            put(sheet.get(), u"cElLs", {Variant::i2(1), Variant::i2(c)}, Variant::text(u"x"));
        // The two entries taken off are the document and the sheet. With a bound of 3, the third
        // cell sends three texts and the fourth waits; with a bound of 1 each cell has gone out by
        // now.
        const std::size_t writesBeforeRelease = log.size() - 2;
        sheet.reset();  // the release sends what is left
        EXPECT_EQ(writesBeforeRelease, bound == 3 ? 1u : 4u);
        // The waiting fourth cell makes a second write at a bound of 3, while at 1 nothing is left
        // to send. The application still lives, so no close has been logged yet.
        EXPECT_EQ(log.size() - 2, bound == 3 ? 2u : 4u);
    }
}

TEST_F(Objects, TheCellObjectsValueJoinsTheBlockAndRowsBeyond16BitsGoAs32) {
    Dispatch app = application();
    Dispatch sheet = sheetOf(app);
    // Both rows are beyond 32767, the largest signed 16-bit number, so the index has to travel in
    // a wider type.
    for (long row : {40000L, 40001L}) {
        const Dispatch cell =
            get(sheet.get(), u"Cells", {Variant::index(row), Variant::i4(2)}).object();
        ASSERT_TRUE(cell);
        EXPECT_EQ(put(cell.get(), u"Value", {}, Variant::text(u"v")).status, S_OK);
    }
    // Fetching a cell object only names the cell: it neither reads nor sends the two texts that
    // are waiting.
    const Dispatch cell = get(sheet.get(), u"Cells", {Variant::i2(1), Variant::i2(1)}).object();
    EXPECT_EQ(invoke(cell.get(), u"value", DISPATCH_PROPERTYPUT, {}, nullptr).status,
              DISP_E_EXCEPTION);  // no value: refused before reaching the office
    // The last entry is still the one from fetching the sheet, so neither the two values nor the
    // refused put has reached the office.
    EXPECT_EQ(log.back(), "sheet 0/0");
    EXPECT_EQ(get(cell.get(), u"Value").status, S_OK);  // a read sends the block first
    // Rows 40000 and 40001 of column B, counted from 0, joined into one block of two rows. It is
    // sent although the cell read lies outside it, so a read cannot overtake an earlier write.
    EXPECT_EQ(log[log.size() - 2], "write 0 39999,1 2x1 v|v");
    EXPECT_EQ(log.back(), "read 0,0");
}

TEST_F(Objects, AFailedBulkWriteIsReportedByTheCallThatSentIt) {
    Dispatch app = application();
    Dispatch sheet = sheetOf(app);
    recording->failWrites = true;
    // Succeeds although the office would refuse it, because the text is only held back. The
    // request for a range then sends it, and so gets the error.
    EXPECT_EQ(
        put(sheet.get(), u"Cells", {Variant::i2(1), Variant::i2(1)}, Variant::text(u"a")).status,
        S_OK);
    const auto range = get(sheet.get(), u"Range", {Variant::text(u"A:D")});
    EXPECT_EQ(range.status, DISP_E_EXCEPTION);
    EXPECT_EQ(narrow(range.source), "Spreadsheet (LibreOffice Calc)");
    EXPECT_EQ(narrow(range.description), "LibreOffice closed the document or ended.");

    // A write sent by a release is reported by the next call.
    put(sheet.get(), u"Cells", {Variant::i2(2), Variant::i2(1)}, Variant::text(u"b"));
    // A release has no result through which to report a failure, so the error is kept for the next
    // call on the application.
    sheet.reset();
    const auto next = put(app.get(), u"Visible", {}, Variant::flag(true));
    EXPECT_EQ(next.status, DISP_E_EXCEPTION);
    EXPECT_EQ(narrow(next.description), "LibreOffice closed the document or ended.");
    // The kept error is handed out once; the same call then succeeds, although writes would still
    // fail.
    EXPECT_EQ(put(app.get(), u"Visible", {}, Variant::flag(true)).status, S_OK);
}

TEST_F(Objects, RefusedCallsSayWhyAndUnknownNamesAreUnknown) {
    Dispatch app = application();
    Dispatch sheet = sheetOf(app);
    // A second workbook, needed only to ask for a worksheet that does not exist.
    const Dispatch book = get(get(app.get(), u"Workbooks").object().get(), u"Add").object();
    // The calls are made while this table is built, in the order written; the loop below only
    // compares their outcomes. The numbers in the messages are the caller's own, counted from 1.
    const struct {
        const char* what;
        test::Outcome outcome;
        const char* description;
    } cases[] = {
        {"row 0", put(sheet.get(), u"Cells", {Variant::i2(0), Variant::i2(1)}, Variant::text(u"")),
         "Row 0 is outside the sheet (1 to 1048576)."},
        {"one index", put(sheet.get(), u"Cells", {Variant::i2(1)}, Variant::text(u"")),
         "Cells needs a row and a column, counted from 1."},
        {"sheet 0", get(book.get(), u"Worksheets", {Variant::i2(0)}),
         "The workbook has no worksheet 0."},
        {"bad address", get(sheet.get(), u"Range", {Variant::text(u"A1:")}),
         "\"A1:\" is no range address of this sheet."},
        {"autofit a block",
         invoke(get(sheet.get(), u"Range", {Variant::text(u"A1:B2")}).object().get(), u"AutoFit",
                DISPATCH_METHOD, {}),
         "AutoFit fits whole columns only: use the range's EntireColumn."},
        {"alignment 7",
         put(get(sheet.get(), u"Range", {Variant::text(u"A:D")}).object().get(),
             u"HorizontalAlignment", {}, Variant::i2(7)),
         "HorizontalAlignment must be 1 (general), 2 or -4131 (left), -4108 (centre) or -4152 "
         "(right)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.outcome.status, DISP_E_EXCEPTION);
        EXPECT_EQ(narrow(c.outcome.description), c.description);
        // An error must also say where it came from, beside its description.
        EXPECT_FALSE(c.outcome.source.empty());
    }
    // A name the objects do not have fails with a status of its own, before any call is made, and
    // not as an exception.
    EXPECT_EQ(get(app.get(), u"Quit").status, DISP_E_UNKNOWNNAME);
    // The refused calls have left the sheet usable. Lower case is accepted for the property and
    // for the address alike.
    EXPECT_EQ(put(get(sheet.get(), u"Range", {Variant::text(u"a:d")}).object().get(),
                  u"horizontalalignment", {}, Variant::i4(-4152))
                  .status,
              S_OK);
    EXPECT_EQ(log.back(), "align 0-3 whole 3");
}

// What counts at the release is whether a workbook was ever shown, not whether it is visible at
// that moment.
TEST_F(Objects, ReleaseClosesTheWorkbooksNeverShown) {
    {
        Dispatch app = application();
        const Dispatch books = get(app.get(), u"Workbooks").object();
        get(books.get(), u"Add");
        // Shows document 0, the only one so far; the one added next is shown without another call.
        put(app.get(), u"Visible", {}, Variant::flag(true));
        get(books.get(), u"Add");  // shown at once: the application is visible
        // Hides documents 0 and 1 together, and the third workbook is then added without being
        // shown.
        put(app.get(), u"Visible", {}, Variant::flag(false));
        get(books.get(), u"Add");
        EXPECT_EQ(get(app.get(), u"Visible").result.get().boolVal, VARIANT_FALSE);
    }
    // Only document 2 is closed. Documents 0 and 1 are hidden at the end, but they were shown once
    // and therefore stay open.
    EXPECT_EQ(log, (std::vector<std::string>{"add 0", "show 0", "add 1", "show 1", "hide 01",
                                             "add 2", "close 2"}));
}

}  // namespace
}  // namespace torvane::spreadsheet
