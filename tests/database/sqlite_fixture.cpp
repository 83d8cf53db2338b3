/*
 * Turns query results into plain text that tests can compare, one string per row, and turns a
 * raised error into its number. SqliteDatabase::rows executes a statement and passes the recordset
 * to rowsOf, which renders each field through fieldText.
 */
#include "sqlite_fixture.h"

#include "database/iso_datetime.h"

namespace torvane::testing {

std::string fieldText(const FieldValue& value) {
    struct Visitor {
        std::string operator()(Null) const { return "NULL"; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        // The F: prefix shows that a value arrived as a double: 1.25 gives F:1.250000, while an
        // integer 3 gives plain 3.
        std::string operator()(double v) const { return "F:" + std::to_string(v); }
        std::string operator()(const DateTime& d) const { return "D:" + formatIsoDateTime(d); }
    };
    return std::visit(Visitor{}, value);
}

std::vector<std::string> rowsOf(Recordset& rs) {
    std::vector<std::string> out;
    while (!rs.atEOF()) {
        std::string row;
        for (int i = 0; i < rs.fieldCount(); ++i) row += (i ? "|" : "") + fieldText(rs.Fields(i));
        out.push_back(row);
        rs.MoveNext();
    }
    return out;
}

std::vector<std::string> SqliteDatabase::rows(const std::string& sql) {
    return rowsOf(*connection_->Execute(sql));
}

int32_t raisedNumber(const std::function<void()>& f, std::string* description) {
    try {
        f();
    } catch (const RaisedError& e) {
        if (description) *description = e.description();
        return e.number();
    }
    return 0;
}

}  // namespace torvane::testing
