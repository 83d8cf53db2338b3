/*
 * Implements the chain of automation objects that leads from the application through workbooks and
 * sheets down to ranges and cells. Each object holds the shared workspace, with the office's
 * document or sheet number and a position where it needs them, and makes the next object afresh
 * for each request. A call checks its arguments first, then goes to the workspace or straight to
 * the office, and refusals leave through fail or notSo. The flag beside each member's name must
 * match how its code treats pending cell writes.
 */
#include "spreadsheet/objects.h"

#include <array>
#include <climits>
#include <string>

#include "spreadsheet/automation.h"

namespace torvane::spreadsheet {

namespace {

// These numbers tie an entry in a class's kMembers to the branch of call that serves it. kValue is
// DISPID_VALUE, the default member, so a caller may read or assign a cell without naming Value.
enum : DISPID {
    kValue = DISPID_VALUE,
    kWorkbooks = 1,
    kVisible,
    kAdd,
    kWorksheets,
    kCells,
    kRange,
    kEntireColumn,
    kAutoFit,
    kHorizontalAlignment,
};

// Does not return, so the checks that use it need no return of their own.
[[noreturn]] void notSo(const char* how) {
    fail(DISP_E_MEMBERNOTFOUND, how);
}

// The assigned value is kept apart from the arguments, so an assignment such as Visible = True
// passes with a count of 0.
void noArguments(const Call& call, const char* member) {
    if (call.count() != 0) fail(DISP_E_BADPARAMCOUNT, std::string(member) + " takes no arguments.");
}

// A position as the caller counts it (from 1) to ours (from 0).
int position(const Call& call, std::size_t index, const char* what, int limit) {
    const long given = call.integer(index, what);
    // Checked while still a long, so that the narrowing below cannot change the number. With a
    // limit of 100, 1 gives 0, 100 gives 99, and 0 or 101 fails.
    if (given < 1 || given > limit)
        fail(DISP_E_BADINDEX, std::string(what) + " " + std::to_string(given) +
                                  " is outside the sheet (1 to " + std::to_string(limit) + ").");
    return static_cast<int>(given - 1);
}

// Holds a position and no text, so each read of Value asks the office again.
class Cell final : public DispatchObject {
  public:
    Cell(std::shared_ptr<Workspace> workspace, Office::Sheet sheet, int row, int column)
        : DispatchObject(std::move(workspace)), sheet_(sheet), row_(row), column_(column) {}

  protected:
    std::span<const Member> members() const override { return kMembers; }
    void call(DISPID, const Call& call, VARIANT& result) override {
        noArguments(call, "Value");
        if (call.assigns()) {
            workspace().writeCell(sheet_, row_, column_, call.valueText("A cell's value"));
            return;
        }
        // Value is marked as keeping pending writes so that assignments can join them. A read does
        // reach the office, so it has to call beforeCall itself before asking for the text.
        workspace().beforeCall();
        const std::u16string text = workspace().office().text(sheet_, row_, column_);
        result.vt = VT_BSTR;
        // The length is passed along, so a zero character inside the text does not cut it short.
        // The string then belongs to whoever clears the result.
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }

  private:
    static constexpr std::array<Member, 1> kMembers{{{kValue, u"Value", true}}};
    Office::Sheet sheet_;
    int row_, column_;
};

class Range final : public DispatchObject {
  public:
    Range(std::shared_ptr<Workspace> workspace, Office::Sheet sheet, CellSpan cells)
        : DispatchObject(std::move(workspace)), sheet_(sheet), cells_(cells) {}

  protected:
    std::span<const Member> members() const override { return kMembers; }
    void call(DISPID id, const Call& call, VARIANT& result) override {
        switch (id) {
            case kEntireColumn:
                noArguments(call, "EntireColumn");
                if (call.assigns()) notSo("EntireColumn cannot be assigned.");
                // The widened span goes into a new object and this range keeps its own cells, so
                // AutoFit has to be called on the object returned here.
                returnObject(result, new Range(sharedWorkspace(), sheet_, cells_.entireColumns()));
                return;
            case kAutoFit:
                noArguments(call, "AutoFit");
                if (call.assigns()) notSo("AutoFit is a method.");
                if (!cells_.wholeColumns())
                    fail(E_FAIL, "AutoFit fits whole columns only: use the range's EntireColumn.");
                workspace().office().fitColumns(sheet_, cells_.firstColumn, cells_.lastColumn);
                return;
            case kHorizontalAlignment: {
                noArguments(call, "HorizontalAlignment");
                if (!call.assigns()) notSo("HorizontalAlignment can only be assigned here.");
                VARIANT number;
                VariantInit(&number);
                // Converting first admits numbers held in other variant types, such as a double. A
                // value that does not convert and a number without an alignment both leave the
                // optional empty and so share one error.
                const auto alignment =
                    SUCCEEDED(VariantChangeType(&number, &call.value(), 0, VT_I4))
                        ? alignmentFromNumber(number.lVal)
                        : std::nullopt;
                if (!alignment)
                    fail(DISP_E_TYPEMISMATCH,
                         "HorizontalAlignment must be 1 (general), 2 or -4131 (left), -4108 "
                         "(centre) or -4152 (right).");
                workspace().office().align(sheet_, cells_, *alignment);
                return;
            }
        }
        // Every case above returns or fails, so only an id without a case gets here.
        notSo("No such member of a range.");
    }

  private:
    static constexpr std::array<Member, 3> kMembers{
        {{kEntireColumn, u"EntireColumn", false},
         {kAutoFit, u"AutoFit", false},
         {kHorizontalAlignment, u"HorizontalAlignment", false}}};
    Office::Sheet sheet_;
    CellSpan cells_;
};

class Worksheet final : public DispatchObject {
  public:
    Worksheet(std::shared_ptr<Workspace> workspace, Office::Sheet sheet)
        : DispatchObject(std::move(workspace)), sheet_(sheet) {}

  protected:
    // Runs before the base class lets go of the workspace, so the call is still valid. Asking
    // twice for the same sheet makes two objects, and each reports here; cells and ranges made
    // from them hold only the sheet's number and may live on.
    ~Worksheet() override { workspace().sheetReleased(sheet_); }

    std::span<const Member> members() const override { return kMembers; }
    void call(DISPID id, const Call& call, VARIANT& result) override {
        if (id == kCells) {
            if (call.count() != 2)
                fail(DISP_E_BADPARAMCOUNT, "Cells needs a row and a column, counted from 1.");
            const int row = position(call, 0, "Row", kSheetRows);
            const int column = position(call, 1, "Column", kSheetColumns);
            // Cells(2, 3) = x writes at once, while Cells(2, 3).Value = x first makes a Cell; both
            // end in writeCell with row 1 and column 2. Neither needs the office here, so pending
            // writes can stay.
            if (call.assigns())
                workspace().writeCell(sheet_, row, column, call.valueText("A cell's value"));
            else
                returnObject(result, new Cell(sharedWorkspace(), sheet_, row, column));
            return;
        }
        // kRange
        if (call.assigns()) notSo("Range cannot be assigned.");
        if (call.count() != 1)
            fail(DISP_E_BADPARAMCOUNT, "Range needs one address, such as \"A:D\" or \"A1:D9\".");
        const std::u16string address = call.text(0, "The range's address");
        const auto cells = parseAddress(address);
        if (!cells)
            fail(DISP_E_BADINDEX, "\"" + std::string(address.begin(), address.end()) +
                                      "\" is no range address of this sheet.");
        returnObject(result, new Range(sharedWorkspace(), sheet_, *cells));
    }

  private:
    // Cells keeps the pending writes, since sending them at each access would break up the blocks
    // a loop over cells builds. Range lets them go out first, because its members work on the
    // sheet's contents.
    static constexpr std::array<Member, 2> kMembers{
        {{kCells, u"Cells", true}, {kRange, u"Range", false}}};
    Office::Sheet sheet_;
};

class Workbook final : public DispatchObject {
  public:
    Workbook(std::shared_ptr<Workspace> workspace, Office::Document document)
        : DispatchObject(std::move(workspace)), document_(document) {}

  protected:
    std::span<const Member> members() const override { return kMembers; }
    void call(DISPID, const Call& call, VARIANT& result) override {
        if (call.assigns()) notSo("Worksheets cannot be assigned.");
        if (call.count() != 1)
            fail(DISP_E_BADPARAMCOUNT, "Worksheets needs the sheet's number, counted from 1.");
        const long number = call.integer(0, "The sheet's number");
        // Bounds the number before it is narrowed and keeps the index within a short. Whether the
        // workbook has that many sheets is left to the office's sheet call.
        if (number < 1 || number > SHRT_MAX)
            fail(DISP_E_BADINDEX, "The workbook has no worksheet " + std::to_string(number) + ".");
        const int index = static_cast<int>(number - 1);
        // The sheet is looked up before the Worksheet is constructed, so if that raises, no
        // destructor reports a sheet that was never obtained.
        returnObject(
            result, new Worksheet(sharedWorkspace(), workspace().office().sheet(document_, index)));
    }

  private:
    static constexpr std::array<Member, 1> kMembers{{{kWorksheets, u"Worksheets", false}}};
    Office::Document document_;
};

class Workbooks final : public DispatchObject {
  public:
    explicit Workbooks(std::shared_ptr<Workspace> workspace)
        : DispatchObject(std::move(workspace)) {}

  protected:
    std::span<const Member> members() const override { return kMembers; }
    void call(DISPID, const Call& call, VARIANT& result) override {
        noArguments(call, "Add");
        if (call.assigns()) notSo("Add is a method.");
        // Each call adds another document, and it goes through the workspace rather than straight
        // to the office.
        returnObject(result, new Workbook(sharedWorkspace(), workspace().addDocument()));
    }

  private:
    static constexpr std::array<Member, 1> kMembers{{{kAdd, u"Add", false}}};
};

class Application final : public DispatchObject {
  public:
    explicit Application(std::shared_ptr<Workspace> workspace)
        : DispatchObject(std::move(workspace)) {}

  protected:
    std::span<const Member> members() const override { return kMembers; }
    void call(DISPID id, const Call& call, VARIANT& result) override {
        if (id == kWorkbooks) {
            noArguments(call, "Workbooks");
            if (call.assigns()) notSo("Workbooks cannot be assigned.");
            // Workbooks has no state beyond the shared workspace, so objects from separate reads
            // act alike.
            returnObject(result, new Workbooks(sharedWorkspace()));
            return;
        }
        noArguments(call, "Visible");
        if (call.assigns()) {
            workspace().setVisible(call.valueFlag("Visible"));
            return;
        }
        result.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the C++ bool is translated rather than stored.
        result.boolVal = workspace().visible() ? VARIANT_TRUE : VARIANT_FALSE;
    }

  private:
    static constexpr std::array<Member, 2> kMembers{
        {{kWorkbooks, u"Workbooks", false}, {kVisible, u"Visible", false}}};
};

}  // namespace

// The new object's initial reference passes to the caller. The workspace takes over the office and
// is shared by every object reached from here, so it stays until the last of them is gone, even
// when the application is released first.
IDispatch* createApplication(std::unique_ptr<Office> office, std::size_t bound) {
    return new Application(std::make_shared<Workspace>(std::move(office), bound));
}

}  // namespace torvane::spreadsheet
