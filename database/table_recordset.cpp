/*
 * Gives callers forward-only access to rows by column name or position. TableRecordset holds its
 * rows in one flat vector and moves an index over it, while CurrentRowRecordset holds a single row
 * and a flag that says whether it has been passed. In both, a name is resolved to a position
 * first, and reading or moving past the end raises.
 */
#include "database/table_recordset.h"

#include "database/database_errors.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

[[noreturn]] void raiseNoCurrentRecord() {
    raiseDatabaseError(kErrNoCurrentRecord,
                       "Either BOF or EOF is True, or the current record has been deleted. "
                       "Requested operation requires a current record.");
}

[[noreturn]] void raiseItemNotFound() {
    raiseDatabaseError(kErrItemNotFound,
                       "Item cannot be found in the collection corresponding to the requested "
                       "name or ordinal.");
}

}  // namespace

TableRecordset::TableRecordset(std::vector<std::string> columnNames)
    : names_(std::move(columnNames)) {}

void TableRecordset::append(FieldValue value) {
    // A row counts only once its last value is in, since rowCount() divides by the number of
    // columns.
    values_.push_back(std::move(value));
}

bool TableRecordset::atEOF() const {
    return row_ >= rowCount();
}

void TableRecordset::MoveNext() {
    if (atEOF()) raiseNoCurrentRecord();
    ++row_;
}

const FieldValue& TableRecordset::Fields(std::string_view name) const {
    // Ignores case, and the first of several columns with the same name wins.
    for (size_t i = 0; i < names_.size(); ++i)
        if (text::equalsNoCase(names_[i], name)) return Fields(static_cast<int>(i));
    raiseItemNotFound();
}

const FieldValue& TableRecordset::Fields(int position) const {
    if (position < 0 || position >= fieldCount()) raiseItemNotFound();
    if (atEOF()) raiseNoCurrentRecord();
    // Rows lie one after another: with 3 columns, position 1 of row 2 is at index 7.
    return values_[row_ * names_.size() + static_cast<size_t>(position)];
}

const std::string& TableRecordset::fieldName(int position) const {
    if (position < 0 || position >= fieldCount()) raiseItemNotFound();
    return names_[static_cast<size_t>(position)];
}

CurrentRowRecordset::CurrentRowRecordset(std::vector<std::string> columnNames)
    : names_(std::move(columnNames)), values_(names_.size()) {}

void CurrentRowRecordset::MoveNext() {
    if (done_) raiseNoCurrentRecord();
    done_ = true;
}

const FieldValue& CurrentRowRecordset::Fields(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (text::equalsNoCase(names_[i], name)) return Fields(static_cast<int>(i));
    raiseItemNotFound();
}

const FieldValue& CurrentRowRecordset::Fields(int position) const {
    if (position < 0 || position >= fieldCount()) raiseItemNotFound();
    if (done_) raiseNoCurrentRecord();
    return values_[static_cast<size_t>(position)];
}

}  // namespace torvane
