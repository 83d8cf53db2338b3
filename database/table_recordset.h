// A forward-only recordset over rows read in full when the command ran, so a
// failure (a time-out above all) surfaces from Execute and never halfway
// through a caller's loop.
#pragma once

#include <string>
#include <vector>

#include "database/database.h"

namespace torvane {

class TableRecordset : public Recordset {
  public:
    explicit TableRecordset(std::vector<std::string> columnNames);

    // Rows are appended value by value, fieldCount() values to a row.
    void append(FieldValue value);
    void reserveRows(size_t rows) { values_.reserve(rows * names_.size()); }

    bool atEOF() const override;
    void MoveNext() override;
    int fieldCount() const override { return static_cast<int>(names_.size()); }
    const FieldValue& Fields(std::string_view name) const override;
    const FieldValue& Fields(int position) const override;

    const std::string& fieldName(int position) const;
    size_t rowCount() const { return names_.empty() ? 0 : values_.size() / names_.size(); }

  private:
    std::vector<std::string> names_;
    std::vector<FieldValue> values_;
    size_t row_ = 0;
};

// The row an engine is handing on while it reads the next: one row at a
// time, its values replaced in place for the next (Connection::ExecuteEachRow).
class CurrentRowRecordset : public Recordset {
  public:
    explicit CurrentRowRecordset(std::vector<std::string> columnNames);

    // The current row's values, fieldCount() of them, for the engine to fill.
    std::vector<FieldValue>& values() { return values_; }

    // On its row until MoveNext, then at the end.
    bool atEOF() const override { return done_; }
    void MoveNext() override;
    int fieldCount() const override { return static_cast<int>(names_.size()); }
    const FieldValue& Fields(std::string_view name) const override;
    const FieldValue& Fields(int position) const override;
    // For the next row.
    void rewind() { done_ = false; }

  private:
    std::vector<std::string> names_;
    std::vector<FieldValue> values_;
    bool done_ = false;
};

}  // namespace torvane
