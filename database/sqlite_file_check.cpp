/*
 * Tells whether a file is a whole SQLite database and whether its text would compare as the server
 * compares it. The first question is answered without SQLite: sqliteFileProblem reads the first
 * bytes and the size, and sqliteHeaderProblem judges them. The second needs an open connection, on
 * which columnWithoutServerRules looks through the tables of one schema for text in columns that
 * lack the server's collation. The file checks return a reason without the path, for the caller to
 * add, or nothing when they find no problem.
 */
#include "database/sqlite_file_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "database/database_errors.h"
#include "database/iso_datetime.h"
#include "database/sqlite_handles.h"
#include "database/tsql_collation.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

constexpr size_t kHeaderSize = 100;
// The length is given because the signature ends in a NUL byte, which a view built from the
// literal alone would leave out.
constexpr std::string_view kMagic("SQLite format 3\0", 16);

// Does not check bounds: `at + width` must lie within `bytes`, and `width` may be at most 4. The
// bytes 0x10 0x00 give 0x10 * 256 + 0 = 4096.
uint32_t bigEndian(std::string_view bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

StmtHandle prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        raiseDatabaseError(kErrUnspecified, "Cannot read the tables of the database: " +
                                                std::string(sqlite3_errmsg(db)));
    return StmtHandle(raw);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::optional<std::string> sqliteHeaderProblem(std::string_view header, uint64_t fileSize) {
    if (fileSize == 0) return "the file is empty, it is not a database";
    // This also guards the reads below, the furthest of which ends at offset 96.
    if (header.size() < kHeaderSize || header.substr(0, kMagic.size()) != kMagic)
        return "the file is not a database";
    uint32_t pageSize = bigEndian(header, 16, 2);
    // 65536 does not fit in the two-byte field, so the format stores it as 1.
    if (pageSize == 1) pageSize = 65536;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992. Refusing 0 here also keeps the remainder below from dividing by zero.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return "the file is not a database (its page size is damaged)";
    // The page count in the header is kept only by writers that also stamp
    // the change counter into offset 92; otherwise the file's size decides.
    const uint32_t pages = bigEndian(header, 28, 4);
    const bool countValid = pages != 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    // The product is taken in 64 bits because a large database passes 4 GB. Ten pages of 4096
    // bytes need 40960, so a file of 36864 is refused, while a longer one passes if it ends on a
    // page boundary. Without a valid count only the boundary matters: 40000 leaves a remainder of
    // 3136 and is refused.
    const uint64_t expected = countValid ? uint64_t{pages} * pageSize : fileSize;
    if (fileSize < expected || fileSize % pageSize != 0)
        return "the file is shorter than the database it holds (" + std::to_string(fileSize) +
               " bytes, where " +
               (countValid ? "its header gives " + std::to_string(expected)
                           : "its pages take a multiple of " + std::to_string(pageSize)) +
               "): it is being copied or it was cut short";
    return std::nullopt;
}

std::optional<std::string> sqliteFileProblem(const std::string& path, struct stat& seen) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer. With it the call returns
    // at once and the test for a regular file turns the pipe away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Taken from the open descriptor, so `seen` describes the very file whose header is read, even
    // if another is renamed over the path meanwhile. The engine keeps it to notice later changes.
    if (::fstat(fd, &seen) != 0) return std::string(std::strerror(errno));
    if (S_ISDIR(seen.st_mode)) return "it is a folder, not a database file";
    if (!S_ISREG(seen.st_mode)) return "it is not a regular file";
    char header[kHeaderSize];
    size_t got = 0;
    // A read may return fewer bytes than asked for, or be interrupted by a signal, so it goes on
    // until the header is full or the file ends. A short header is left to sqliteHeaderProblem to
    // refuse.
    while (got < sizeof header) {
        const ssize_t n = ::pread(fd, header + got, sizeof header - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string(std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return sqliteHeaderProblem(std::string_view(header, got), static_cast<uint64_t>(seen.st_size));
}

// Matches by prefix, so DATETIME2(7) counts as a date as well. The engine uses the same test to
// choose which result columns may have their text turned into dates.
bool declaresDate(std::string_view type) {
    return text::startsWithNoCase(type, "datetime") ||
           text::startsWithNoCase(type, "smalldatetime") || text::startsWithNoCase(type, "date") ||
           text::startsWithNoCase(type, "timestamp");
}

namespace {

constexpr const char* kStoredDateFunction = "torvane_stored_date";

// A date as the tools store it ("YYYY-MM-DD[ HH:MM[:SS[.fff]]]"): digits and
// punctuation only, so that byte order and the server's order agree.
void storedDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The text is fetched before its length, since fetching it may convert the value and change
    // the byte count.
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string_view value =
        t ? std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(argv[0])))
          : std::string_view();
    // A date with a time must have a blank after the day: "2024-03-01T10:00" gives 0 because of
    // its T, a letter.
    sqlite3_result_int(ctx, parseIsoDateTime(value) && (value.size() == 10 || value[10] == ' '));
}

// The SQL test that a value of `column` is text the server's rules would
// compare differently.
std::string unruledText(const std::string& column, bool dateColumn) {
    // NULLs, numbers and blobs do not pass the typeof test, so they need no collation. The outer
    // parentheses let the caller join several tests with OR.
    const std::string name = quoteName(column);
    std::string test = "typeof(" + name + ") = 'text'";
    if (dateColumn) test += std::string(" AND NOT ") + kStoredDateFunction + "(" + name + ")";
    return "(" + test + ")";
}

}  // namespace

std::optional<std::string> columnWithoutServerRules(sqlite3* db, const std::string& schema) {
    // Registered before any query is prepared, because the tests built by unruledText call it by
    // name.
    if (sqlite3_create_function_v2(db, kStoredDateFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, &storedDate, nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseDatabaseError(kErrUnspecified, "Cannot check the tables of the database: " +
                                                std::string(sqlite3_errmsg(db)));
    StmtHandle tables = prepare(db, "SELECT name, sql FROM " + quoteName(schema) +
                                        ".sqlite_schema WHERE type = 'table' AND "
                                        "substr(name, 1, 7) <> 'sqlite_' ORDER BY name");
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        const std::string table = columnText(tables.get(), 0);
        if (text::startsWithNoCase(columnText(tables.get(), 1), "create virtual")) continue;
        StmtHandle columns =
            prepare(db, "PRAGMA " + quoteName(schema) + ".table_xinfo(" + quoteName(table) + ")");
        std::vector<std::string> unruled;
        std::string which, where;
        while (sqlite3_step(columns.get()) == SQLITE_ROW) {
            const std::string column = columnText(columns.get(), 1);
            const char* type = nullptr;
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(db, schema.c_str(), table.c_str(), column.c_str(),
                                              &type, &collation, nullptr, nullptr,
                                              nullptr) != SQLITE_OK)
                raiseDatabaseError(kErrUnspecified, "Cannot read the column " + table + "." +
                                                        column + ": " + sqlite3_errmsg(db));
            // A column already under the server's collation needs no look at its rows.
            if (text::equalsNoCase(collation ? collation : "", kTsqlCollationName)) continue;
            const std::string test = unruledText(column, declaresDate(type ? type : ""));
            // The number is the index the column gets in `unruled` a few lines down, so it must be
            // taken before the push. With columns a and b, a row where only b holds such text
            // gives 1, which leads back to b.
            which += " WHEN " + test + " THEN " + std::to_string(unruled.size());
            where += (where.empty() ? "" : " OR ") + test;
            unruled.push_back(column);
        }
        // When each column has the collation, as in a table written by convertSqliteDatabase, no
        // row is read.
        if (unruled.empty()) continue;
        // One pass over the table for all its columns, ending at the first such text.
        StmtHandle first = prepare(db, "SELECT CASE" + which + " END FROM " + quoteName(schema) +
                                           "." + quoteName(table) + " WHERE " + where + " LIMIT 1");
        const int rc = sqlite3_step(first.get());
        if (rc == SQLITE_ROW)
            return table + "." +
                   unruled.at(static_cast<size_t>(sqlite3_column_int(first.get(), 0)));
        // SQLITE_DONE means the whole table holds no such text, so its columns pass as they are.
        // Any other code is a failed read and must not count as a pass.
        if (rc != SQLITE_DONE)
            raiseDatabaseError(kErrUnspecified, "Cannot read the rows of table " + table + ": " +
                                                    sqlite3_errmsg(db));
    }
    return std::nullopt;
}

}  // namespace torvane
