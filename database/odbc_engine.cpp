/*
 * Runs commands over one ODBC connection and turns their results into recordsets held in memory.
 * connectOdbcEngine opens the connection and hands its handles to an OdbcEngine, whose execute
 * sends the command, skips results without columns and lets read copy the rows through value.
 * Failures reported on a handle go through raiseDiagnostics, which picks the error number and
 * scrubs the secret before raising. The start time and limit stored by execute are what fail later
 * uses to tell a time-out from another cancel, so one engine tracks one command at a time.
 */
#include "database/odbc_engine.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <chrono>
#include <limits>
#include <string_view>
#include <vector>

#include "database/database_errors.h"
#include "database/odbc_connection_string.h"
#include "database/odbc_handles.h"
#include "database/table_recordset.h"
#include "text/unicode.h"

namespace torvane {

// The casts between char16_t and SQLWCHAR below rely on this; with a wider SQLWCHAR the lengths
// and the characters would both be misread.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide text is UTF-16");

namespace {

// The length of `text` in the integer type an ODBC call takes it in. A longer
// text is refused: narrowed, the length would wrap and the driver would read
// another, shorter text (a connection string without its user and password).
template <typename Length>
Length checkedLength(const std::u16string& text, std::string_view what) {
    // For a connection string the length type is SQLSMALLINT, so the most is 32767 UTF-16 units;
    // for a command it is SQLINTEGER, about two thousand million.
    constexpr auto kLongest = static_cast<size_t>(std::numeric_limits<Length>::max());
    if (text.size() > kLongest)
        raiseDatabaseError(
            kErrInvalidArgument,
            std::string(what) +
                " is too long for the database driver: " + std::to_string(text.size()) +
                " characters, where it takes at most " + std::to_string(kLongest) + ".");
    return static_cast<Length>(text.size());
}

// Gives ODBC a writable pointer into the string's own storage, which is valid until the string is
// resized or destroyed.
SQLWCHAR* wide(std::u16string& text) {
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

struct Diagnostic {
    std::string state;
    std::string text;
};

// Collects the records waiting on a handle, joining their texts with line breaks. This has to
// happen before the next ODBC call on that handle, which would discard them.
Diagnostic diagnostics(const OdbcHandle& handle) {
    Diagnostic d;
    // Diagnostic records are numbered from 1, and asking for one past the last ends the loop.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::u16string message(1024, u'\0');
        SQLSMALLINT length = 0;
        SQLRETURN rc =
            SQLGetDiagRecW(handle.type(), handle.get(), record, state, &native, wide(message),
                           static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(rc)) break;
        // The driver reports the full length even when it had to cut the message, so a length of
        // 3000 is held to the 1023 characters that fit beside the terminator.
        message.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)),
                                        message.size() - 1));
        std::string st =
            text::utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(state), 5));
        // The first record's state decides the error number, except that a time-out state in a
        // later record replaces it, so a general failure listed first does not hide the time-out.
        if (d.state.empty() || st.rfind("HYT", 0) == 0) d.state = st;
        if (!d.text.empty()) d.text += "\n";
        d.text += text::utf16ToUtf8(message);
    }
    return d;
}

[[noreturn]] void raiseDiagnostics(const OdbcHandle& handle, bool duringCommand,
                                   std::string_view secret, bool pastTimeLimit = false) {
    Diagnostic d = diagnostics(handle);
    // The number is settled first because the fallback text below depends on it.
    int32_t number = odbcErrorNumber(d.state, duringCommand, pastTimeLimit);
    if (d.text.empty())
        d.text = number == kErrQueryTimeout ? kTimeoutDescription
                                            : "The database driver reported a failure";
    // The driver's words for it are OpenSSL's; say it plainly first.
    if (!duringCommand && isUntrustedCertificateFailure(d.text))
        d.text = std::string(kUntrustedCertificateDescription) + "\n" + d.text;
    // Scrubbing comes last, so it covers the complete text that is raised.
    raiseDatabaseError(number, scrubSecret(d.text, secret));
}

class OdbcEngine : public DatabaseEngine {
  public:
    // Takes over both handles; the connection must already be open and marked connected, or it
    // would be freed without a disconnect.
    OdbcEngine(OdbcHandle env, OdbcHandle dbc, std::string secret)
        : env_(std::move(env)), dbc_(std::move(dbc)), secret_(std::move(secret)) {}

    std::unique_ptr<Recordset> execute(const std::string& commandText,
                                       int32_t timeoutSeconds) override {
        refuseNul(commandText, "The command text");
        // Set before the first call that can fail, because fail measures the elapsed time from
        // here.
        started_ = std::chrono::steady_clock::now();
        timeLimit_ = std::chrono::seconds(timeoutSeconds);
        OdbcHandle stmt(SQL_HANDLE_STMT, dbc_.get());
        if (!stmt) fail(dbc_, true);
        SQLSetStmtAttr(stmt.get(), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
        std::u16string text = text::utf8ToUtf16(commandText);
        const auto length = checkedLength<SQLINTEGER>(text, "The command text");
        SQLRETURN rc = SQLExecDirectW(stmt.get(), wide(text), length);
        // ODBC 3 gives this code for an update or delete that touched no rows, which is a success
        // with nothing to return.
        if (rc == SQL_NO_DATA) return empty();
        if (!SQL_SUCCEEDED(rc)) fail(stmt, true);
        // The first result that has columns is the recordset; counts before it are skipped.
        for (;;) {
            SQLSMALLINT columns = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &columns))) fail(stmt, true);
            if (columns > 0) return read(stmt, columns);
            // For "INSERT ...; SELECT ..." the first result has no columns, and this call moves on
            // to the rows of the SELECT. Results after the one that is read are dropped with the
            // statement handle.
            rc = SQLMoreResults(stmt.get());
            if (rc == SQL_NO_DATA) return empty();
            if (!SQL_SUCCEEDED(rc)) fail(stmt, true);
        }
    }

    // With a limit of 30 seconds, a cancel reported after 31 seconds counts as a time-out and one
    // after 5 seconds does not. A limit of 0 means none, so the elapsed time is then ignored.
    [[noreturn]] void fail(const OdbcHandle& handle, bool duringCommand) const {
        // Whether the command had a limit and has run at least that long: a
        // driver that lets its server enforce the limit reports the server's
        // cancel, not the time-out state.
        const bool pastTimeLimit = duringCommand && timeLimit_.count() > 0 &&
                                   std::chrono::steady_clock::now() - started_ >= timeLimit_;
        raiseDiagnostics(handle, duringCommand, secret_, pastTimeLimit);
    }

  private:
    enum class Kind { Text, Integer, Real, Date, Timestamp };

    static std::unique_ptr<Recordset> empty() {
        return std::make_unique<TableRecordset>(std::vector<std::string>{});
    }

    // Chooses the C type a column is fetched as. A decimal(18,0) is read as an integer, since 18
    // digits are sure to fit in 64 bits; decimal(19,0) and decimal(10,2) are read as doubles.
    // Types not listed are left to the driver to convert to text.
    static Kind kindOf(SQLSMALLINT type, SQLULEN precision, SQLSMALLINT scale) {
        switch (type) {
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
            case SQL_BIT:
                return Kind::Integer;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                // Whole numbers that fit 64 bits stay exact; the rest become doubles.
                return scale == 0 && precision <= 18 ? Kind::Integer : Kind::Real;
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return Kind::Real;
            case SQL_TYPE_DATE:
            case SQL_DATE:
                return Kind::Date;
            case SQL_TYPE_TIMESTAMP:
            case SQL_TIMESTAMP:
                return Kind::Timestamp;
            default:
                return Kind::Text;
        }
    }

    std::unique_ptr<Recordset> read(const OdbcHandle& stmt, SQLSMALLINT columns) {
        std::vector<std::string> names;
        std::vector<Kind> kinds;
        // ODBC numbers result columns from 1, while the vectors start at 0, hence the c - 1 when
        // the kind is looked up.
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            std::u16string name(256, u'\0');
            SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(SQLDescribeColW(stmt.get(), c, wide(name),
                                               static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                               &type, &size, &scale, &nullable)))
                fail(stmt, true);
            name.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLength, 0)),
                                         name.size() - 1));
            names.push_back(text::utf16ToUtf8(name));
            kinds.push_back(kindOf(type, size, scale));
        }
        auto rows = std::make_unique<TableRecordset>(std::move(names));
        // One buffer serves the text values of the whole result, which spares an allocation for
        // each field.
        std::u16string buffer(4096, u'\0');
        for (;;) {
            SQLRETURN rc = SQLFetch(stmt.get());
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) fail(stmt, true);
            // Columns are fetched from left to right, the one order that SQLGetData supports with
            // every driver.
            for (SQLUSMALLINT c = 1; c <= columns; ++c)
                rows->append(value(stmt, c, kinds[c - 1], buffer));
        }
        return rows;
    }

    FieldValue value(const OdbcHandle& stmt, SQLUSMALLINT c, Kind kind, std::u16string& buffer) {
        SQLLEN indicator = 0;
        // Each call refreshes indicator, which holds either the length in bytes or the mark for
        // NULL, so it must be read after the call and before the value is used.
        auto get = [&](SQLSMALLINT cType, SQLPOINTER target, SQLLEN size) {
            SQLRETURN rc = SQLGetData(stmt.get(), c, cType, target, size, &indicator);
            if (!SQL_SUCCEEDED(rc)) fail(stmt, true);
            return rc;
        };
        switch (kind) {
            case Kind::Integer: {
                SQLBIGINT v = 0;
                get(SQL_C_SBIGINT, &v, 0);
                if (indicator == SQL_NULL_DATA) return Null{};
                return static_cast<int64_t>(v);
            }
            case Kind::Real: {
                double v = 0;
                get(SQL_C_DOUBLE, &v, 0);
                if (indicator == SQL_NULL_DATA) return Null{};
                return v;
            }
            case Kind::Date: {
                SQL_DATE_STRUCT v{};
                get(SQL_C_TYPE_DATE, &v, 0);
                if (indicator == SQL_NULL_DATA) return Null{};
                return DateTime{v.year, v.month, v.day, 0, 0, 0};
            }
            case Kind::Timestamp: {
                SQL_TIMESTAMP_STRUCT v{};
                get(SQL_C_TYPE_TIMESTAMP, &v, 0);
                if (indicator == SQL_NULL_DATA) return Null{};
                // Fractions of a second are dropped, as parseIsoDateTime does with text.
                return DateTime{v.year, v.month, v.day, v.hour, v.minute, v.second};
            }
            case Kind::Text:
                break;
        }
        std::u16string text;
        // ODBC wants the size in bytes, here 8192, and uses the last of the 4096 units for the
        // terminator.
        const SQLLEN bytes = static_cast<SQLLEN>(buffer.size() * sizeof(char16_t));
        // Long text arrives in pieces. With 5000 characters, the first call reports 10000 bytes
        // and yields 4095 characters; the second reports 1810 bytes, yields the other 905 and
        // succeeds, which ends the loop. An empty text reports 0 bytes and stays distinct from
        // NULL.
        for (;;) {
            SQLRETURN rc = get(SQL_C_WCHAR, wide(buffer), bytes);
            if (indicator == SQL_NULL_DATA) return Null{};
            size_t chars;
            if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= bytes))
                chars = buffer.size() - 1;  // truncated: the rest follows in the next call
            else
                chars = static_cast<size_t>(indicator) / sizeof(char16_t);
            text.append(buffer.data(), std::min(chars, buffer.size() - 1));
            if (rc == SQL_SUCCESS || chars < buffer.size() - 1) break;
        }
        // Converted only once complete, because a surrogate pair may be split between two pieces.
        return text::utf16ToUtf8(text);
    }

    // Members are destroyed in reverse order, so the connection is closed and freed before the
    // environment it belongs to. Keep this declaration order.
    OdbcHandle env_;
    OdbcHandle dbc_;
    // Kept after the log-in because later diagnostics are scrubbed of it too.
    std::string secret_;
    // The command running now: when it started and how long it may take.
    std::chrono::steady_clock::time_point started_;
    std::chrono::seconds timeLimit_{0};
};

}  // namespace

int32_t odbcErrorNumber(std::string_view state, bool duringCommand, bool pastTimeLimit) {
    if (duringCommand && (state == "HYT00" || state == "HYT01")) return kErrQueryTimeout;
    // Cancelled (ODBC's HY008, the SQL standard's 57014 "query canceled")
    // once the time-out had passed: the limit did it.
    if (duringCommand && pastTimeLimit && (state == "HY008" || state == "57014"))
        return kErrQueryTimeout;
    // A prefix test, so 42000 and 42S02 both match. It applies during log-in as well as during a
    // command.
    if (state.rfind("42", 0) == 0 || state == "37000") return kErrCommandText;
    return kErrUnspecified;
}

std::unique_ptr<DatabaseEngine> connectOdbcEngine(const std::string& odbcConnectionString,
                                                  const std::string& secret,
                                                  int32_t loginTimeoutSeconds) {
    // Declared before the connection, so that if anything below raises, the connection handle is
    // freed first.
    OdbcHandle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    if (!env) raiseDatabaseError(kErrUnspecified, "The ODBC driver manager cannot be started");
    // The version must be set before a connection handle can be allocated from this environment.
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    OdbcHandle dbc(SQL_HANDLE_DBC, env.get());
    if (!dbc)
        raiseDatabaseError(kErrUnspecified, "The ODBC driver manager cannot make a connection");
    SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    refuseNul(odbcConnectionString, "The connection string");
    std::u16string text = text::utf8ToUtf16(odbcConnectionString);
    const auto length = checkedLength<SQLSMALLINT>(text, "The connection string");
    // The driver may not open a dialogue for missing details; an incomplete string fails instead.
    SQLRETURN rc = SQLDriverConnectW(dbc.get(), nullptr, wide(text), length, nullptr, 0, nullptr,
                                     SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) raiseDiagnostics(dbc, false, secret);
    // Marked only after success, so a connection that never opened is freed without a disconnect.
    // The mark moves along with the handle into the engine.
    dbc.setConnected();
    return std::make_unique<OdbcEngine>(std::move(env), std::move(dbc), secret);
}

}  // namespace torvane
