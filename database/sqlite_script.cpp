/*
 * Translates a T-SQL script into SQLite statements and runs them in order on the connection that
 * buildSqliteFile hands to the lambda. The script is cut into batches at its GO lines, each batch
 * is tokenized, and the tokens are cut into statements at semicolons and leading keywords, with no
 * syntax tree in between. CREATE and DROP are rewritten as SQLite text, while the rows of an
 * INSERT are bound to cached prepared statements. One ScriptBuilder serves the whole script,
 * because an INSERT takes its columns and their date handling from what an earlier CREATE TABLE
 * recorded. A RaisedError from a statement leaves the lambda with that statement's text added.
 */
#include "database/sqlite_script.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "database/database_errors.h"
#include "database/iso_datetime.h"
#include "database/sqlite_build.h"
#include "database/sqlite_handles.h"
#include "database/tsql_tokenizer.h"
#include "text/case_fold.h"

namespace torvane {

namespace {

using Tokens = std::vector<SqlToken>;

// Works byte by byte. The cast to unsigned char matters, since std::tolower is undefined for the
// negative values a plain char may hold.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isOneOf(const SqlToken& t, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (t.isWord(w)) return true;
    return false;
}

// Decides by the declared type name alone which columns have their text rewritten by
// normalizeDate; text for other types is stored as written.
bool isDateType(std::string_view type) {
    return text::equalsNoCase(type, "datetime") || text::equalsNoCase(type, "smalldatetime") ||
           text::equalsNoCase(type, "date") || text::equalsNoCase(type, "datetime2");
}

// "YYYY-MM-DD HH:MM:SS[.fff]" from the date literal forms the server takes.
std::optional<std::string> normalizeDate(std::string_view text) {
    // False when the text is too short as well, so callers can probe a position without checking
    // the length first.
    auto digitsAt = [&](size_t pos, size_t n) {
        if (pos + n > text.size()) return false;
        for (size_t i = pos; i < pos + n; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    std::string date;
    size_t pos;
    // The length test comes before text[4] and text[7] are read, which keeps both inside the view.
    if (digitsAt(0, 4) && text.size() >= 10 && text[4] == '-' && digitsAt(5, 2) && text[7] == '-' &&
        digitsAt(8, 2)) {
        date = std::string(text.substr(0, 10));
        pos = 10;
    } else if (digitsAt(0, 8)) {
        date = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
               std::string(text.substr(6, 2));
        pos = 8;
    } else {
        return std::nullopt;
    }
    // A date without a time becomes midnight. For "20240229 10:30", pos is 8, the five characters
    // from 9 give "10:30", ":00" is added, and the result is "2024-02-29 10:30:00".
    std::string time = "00:00:00";
    if (pos < text.size()) {
        if ((text[pos] != ' ' && text[pos] != 'T') || !digitsAt(pos + 1, 2) ||
            pos + 3 >= text.size() || text[pos + 3] != ':' || !digitsAt(pos + 4, 2))
            return std::nullopt;
        time = std::string(text.substr(pos + 1, 5)) + ":00";
        pos += 6;
        if (pos < text.size()) {
            if (text[pos] != ':' || !digitsAt(pos + 1, 2)) return std::nullopt;
            // Overwrites the "00" seconds put there for the short form, at offset 6 of "HH:MM:00".
            time.replace(6, 2, text.substr(pos + 1, 2));
            pos += 3;
            if (pos < text.size()) {
                if (text[pos] != '.') return std::nullopt;
                size_t end = pos + 1;
                while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
                if (end == pos + 1 || end != text.size()) return std::nullopt;
                std::string_view fraction = text.substr(pos, end - pos);
                // A fraction of zeros only is left out, so "10:30:00.000" and "10:30:00" are
                // stored as the same text; ".120" is kept digit for digit.
                if (fraction.find_first_not_of(".0") != std::string_view::npos) time += fraction;
                pos = end;
            }
        }
    }
    std::string normalized = date + " " + time;
    if (!parseIsoDateTime(normalized)) return std::nullopt;  // 30 February and the like
    return normalized;
}

// What an INSERT needs to know of a column: the name to match against its column list, and whether
// text values must pass through normalizeDate.
struct Column {
    std::string name;  // lower case
    bool isDate = false;
};

// Runs batches against one open connection, which it borrows and does not close. The recorded
// tables and the cached inserts last from batch to batch, so a table created before a GO can be
// filled after it.
class ScriptBuilder {
  public:
    explicit ScriptBuilder(sqlite3* db) : db_(db) {}

    void runBatch(std::string_view batch) {
        Tokens tokens = tokenizeSql(batch);
        size_t start = 0;
        int depth = 0;
        // Goes one step past the last token, so that the final statement is closed by the same
        // code as the others, with or without a semicolon.
        for (size_t i = 0; i <= tokens.size(); ++i) {
            bool boundary = i == tokens.size();
            if (!boundary) {
                const SqlToken& t = tokens[i];
                if (t.isSymbol("(")) ++depth;
                if (t.isSymbol(")")) --depth;
                if (t.isSymbol(";")) boundary = true;
                // A keyword splits only outside parentheses, and only after the statement's first
                // token (i > start); otherwise the word that opens a statement would cut it off
                // from its own text.
                if (depth == 0 && i > start &&
                    isOneOf(t, {"create", "insert", "set", "use", "print", "drop", "begin"}))
                    boundary = true;
                // "COMMIT" ends the statement before it, unless that is a BEGIN TRAN.
                if (depth == 0 && i > start && t.isWord("commit")) boundary = true;
            }
            if (!boundary) continue;
            // Nothing lies between start and i for a stray or doubled semicolon, so runStatement
            // can rely on t[0].
            if (i > start) {
                Tokens statement(tokens.begin() + static_cast<long>(start),
                                 tokens.begin() + static_cast<long>(i));
                // The source text is cut from the batch itself, from the first token to the end of
                // the last, so an error shows the statement as the script wrote it.
                const SqlToken& last = statement.back();
                std::string_view text =
                    batch.substr(statement.front().offset,
                                 last.offset + last.text.size() - statement.front().offset);
                try {
                    runStatement(statement);
                } catch (const RaisedError& e) {
                    // Limited to 500 characters, since one INSERT may carry a great many rows. The
                    // error number is passed on unchanged.
                    std::string shown(text.substr(0, 500));
                    raiseDatabaseError(e.number(), e.description() + "\nStatement: " + shown);
                }
            }
            // A semicolon is stepped over, but a keyword that ended the statement is the first
            // token of the next one and must stay.
            start = (i < tokens.size() && tokens[i].isSymbol(";")) ? i + 1 : i;
            depth = 0;
        }
    }

  private:
    void runStatement(const Tokens& t) {
        // These are accepted without sending anything to SQLite, so a BEGIN TRAN or COMMIT in the
        // script does not touch the connection's transaction state.
        if (isOneOf(t[0], {"set", "use", "print", "begin", "commit"})) return;
        if (t[0].isWord("create")) {
            size_t i = 1;
            bool unique = false;
            // The modifiers may come in any order, and only UNIQUE has an effect. CREATE UNIQUE
            // TABLE matches neither case below and ends in unsupported().
            while (i < t.size() && isOneOf(t[i], {"unique", "clustered", "nonclustered"})) {
                unique = unique || t[i].isWord("unique");
                ++i;
            }
            if (i < t.size() && t[i].isWord("table") && !unique) return createTable(t, i + 1);
            if (i < t.size() && t[i].isWord("index")) return createIndex(t, i + 1, unique);
        }
        if (t[0].isWord("drop") && t.size() > 2 && t[1].isWord("table")) return dropTable(t);
        if (t[0].isWord("insert")) return insert(t);
        unsupported();
    }

    [[noreturn]] static void unsupported(std::string_view what = "Unsupported statement") {
        raiseDatabaseError(kErrCommandText, std::string(what));
    }

    // A possibly schema-qualified name at t[i]; returns its last part, i moved past it.
    static std::string objectName(const Tokens& t, size_t& i) {
        if (i >= t.size() || !t[i].isName()) unsupported("A name is missing");
        std::string name = t[i].name();
        ++i;
        // Each further part replaces the one before: "sysdba.Items" gives "Items", and i ends on
        // the token after it.
        while (i + 1 < t.size() && t[i].isSymbol(".") && t[i + 1].isName()) {
            name = t[i + 1].name();
            i += 2;
        }
        return name;
    }

    // Tokens between the parenthesis at t[i] and its match, split at top-level commas.
    static std::vector<Tokens> parenthesizedList(const Tokens& t, size_t& i) {
        if (i >= t.size() || !t[i].isSymbol("(")) unsupported("'(' expected");
        // Starts with one item, so "()" gives a single empty item rather than none; callers have
        // to expect that.
        std::vector<Tokens> items(1);
        int depth = 0;
        for (++i; i < t.size(); ++i) {
            if (t[i].isSymbol("(")) ++depth;
            if (t[i].isSymbol(")")) {
                // Only a parenthesis at depth 0 closes the list. In "(id int, price
                // decimal(10,2))" the inner pair raises depth to 1, so its comma does not split
                // and two items come back.
                if (depth == 0) {
                    ++i;
                    return items;
                }
                --depth;
            }
            if (depth == 0 && t[i].isSymbol(",")) {
                items.emplace_back();
                continue;
            }
            items.back().push_back(t[i]);
        }
        unsupported("')' expected");
    }

    static std::string tokenText(const SqlToken& token) {
        // Quoted names are quoted anew with quoteName rather than copied in the script's own
        // spelling.
        if (token.kind == SqlToken::QuotedName) return quoteName(token.name());
        if (token.kind == SqlToken::String) {
            std::string out = "'";
            for (char c : token.stringValue()) {
                // The literal is rebuilt from its value, so a quote inside has to be doubled
                // again: the value it's is written as 'it''s'.
                if (c == '\'') out += '\'';
                out += c;
            }
            return out + "'";
        }
        return std::string(token.text);
    }

    static std::string joined(const Tokens& t, size_t from, size_t to) {
        std::string out;
        for (size_t k = from; k < to; ++k) {
            // Puts a blank between tokens, except before ")" and "," and after "(": the tokens
            // PRIMARY KEY ( a , b ) give "PRIMARY KEY (a, b)". A non-empty out means k is past
            // from, so t[k - 1] exists.
            if (!out.empty() && !t[k].isSymbol(")") && !t[k].isSymbol(",") &&
                !t[k - 1].isSymbol("("))
                out += ' ';
            out += tokenText(t[k]);
        }
        return out;
    }

    // Builds the SQLite statement and the Column list side by side, one definition at a time. The
    // list keeps the declared order, which an INSERT without column names depends on.
    void createTable(const Tokens& t, size_t i) {
        std::string table = objectName(t, i);
        std::vector<Tokens> defs = parenthesizedList(t, i);
        if (i != t.size()) unsupported("Unexpected text after the column list");
        std::vector<Column> columns;
        std::string sql = "CREATE TABLE " + quoteName(table) + " (";
        for (size_t d = 0; d < defs.size(); ++d) {
            const Tokens& def = defs[d];
            if (def.empty()) unsupported("An empty column definition");
            if (d) sql += ", ";
            // A table constraint is known by its first word. It goes into the SQL but not into
            // columns, so it takes no place among the values of an INSERT.
            if (isOneOf(def[0], {"constraint", "primary", "unique", "foreign", "check"})) {
                Tokens kept;
                for (const auto& tok : def)
                    if (!isOneOf(tok, {"clustered", "nonclustered"})) kept.push_back(tok);
                sql += joined(kept, 0, kept.size());
                continue;
            }
            if (!def[0].isName() || def.size() < 2 || def[1].kind != SqlToken::Word)
                unsupported("A column definition needs a name and a type");
            Column column{lower(def[0].name()), isDateType(def[1].text)};
            std::string type(def[1].text);
            size_t k = 2;
            if (k < def.size() && def[k].isSymbol("(")) {
                // The first ")" ends the type, as its arguments hold no nested pair. For price
                // decimal(10,2), k is 2 and close is 6, giving "decimal(10, 2)", and k goes on
                // from 7.
                size_t close = k;
                while (close < def.size() && !def[close].isSymbol(")")) ++close;
                if (close == def.size()) unsupported("')' expected in a column type");
                // "(max)" is the server's unbounded length; SQLite needs no length.
                if (!(close == k + 2 && def[k + 1].isWord("max"))) {
                    // Appended piece by piece: GCC 12 warns falsely about "(" + std::string&&.
                    type += "(";
                    type += joined(def, k + 1, close);
                    type += ")";
                }
                k = close + 1;
            }
            sql += quoteName(def[0].name()) + " " + type;
            // Every column, not only the text types: the rules touch only text
            // values, and a file whose every column has them opens without
            // reading its rows to look for text compared letter by letter.
            sql += " COLLATE TSQL";
            for (; k < def.size(); ++k) {
                if (isOneOf(def[k], {"clustered", "nonclustered"})) continue;
                // IDENTITY is skipped together with its arguments: the inner loop stops on ")",
                // and the ++k of the outer loop steps over it.
                if (def[k].isWord("identity")) {
                    if (k + 1 < def.size() && def[k + 1].isSymbol("(")) {
                        while (k < def.size() && !def[k].isSymbol(")")) ++k;
                    }
                    continue;
                }
                sql += ' ';
                sql += tokenText(def[k]);
            }
            columns.push_back(column);
        }
        sql += ")";
        exec(sql);
        // Recorded only after exec has succeeded. The lower-case key lets later statements spell
        // the table's name in another case.
        tables_[lower(table)] = std::move(columns);
    }

    // The words of each indexed column are carried over as they stand, so a DESC after a name
    // reaches SQLite.
    void createIndex(const Tokens& t, size_t i, bool unique) {
        std::string index = objectName(t, i);
        if (i >= t.size() || !t[i].isWord("on")) unsupported("ON expected");
        ++i;
        std::string table = objectName(t, i);
        std::vector<Tokens> columns = parenthesizedList(t, i);
        // SQLite index names must be unique within the database, while T-SQL needs them unique
        // only within a table. The table's name is therefore put in front: IX_Name on Items
        // becomes Items_IX_Name.
        std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                          quoteName(table + "_" + index) + " ON " + quoteName(table) + " (";
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) sql += ", ";
            sql += joined(columns[c], 0, columns[c].size());
        }
        exec(sql + ")");
    }

    void dropTable(const Tokens& t) {
        size_t i = 2;
        if (i + 1 < t.size() && t[i].isWord("if") && t[i + 1].isWord("exists")) i += 2;
        std::string table = objectName(t, i);
        // IF EXISTS is sent whether or not the script says it, so dropping an unknown table is no
        // error.
        exec("DROP TABLE IF EXISTS " + quoteName(table));
        tables_.erase(lower(table));
        // Drops the cached inserts of every table, not just this one; prepared() makes them again
        // when next needed.
        statements_.clear();
    }

    // Resolves the target columns once, then binds and runs the rows one by one through a single
    // prepared statement. A row that fails raises at once, after the rows before it have been
    // inserted.
    void insert(const Tokens& t) {
        size_t i = 1;
        if (i < t.size() && t[i].isWord("into")) ++i;
        std::string table = objectName(t, i);
        auto found = tables_.find(lower(table));
        if (found == tables_.end()) unsupported("The table is not created by this script");
        const std::vector<Column>& all = found->second;
        // Points into the vector held by tables_, which stays unchanged while the insert runs.
        // Entry c is the column for value c of every row.
        std::vector<const Column*> targets;
        std::string names;
        if (i < t.size() && t[i].isSymbol("(")) {
            for (const Tokens& item : parenthesizedList(t, i)) {
                if (item.size() != 1 || !item[0].isName()) unsupported("A column name expected");
                std::string name = lower(item[0].name());
                const Column* column = nullptr;
                for (const auto& c : all)
                    if (c.name == name) column = &c;
                if (!column) unsupported("No such column: " + item[0].name());
                targets.push_back(column);
                names += (names.empty() ? "" : ", ") + quoteName(item[0].name());
            }
        } else {
            // Without a column list the values follow the declared order, and names stays empty,
            // which tells prepared() to leave the list out.
            for (const auto& c : all) targets.push_back(&c);
        }
        if (i >= t.size() || !t[i].isWord("values")) unsupported("VALUES expected");
        ++i;
        sqlite3_stmt* stmt = prepared(table, names, targets.size());
        while (i < t.size()) {
            std::vector<Tokens> row = parenthesizedList(t, i);
            if (row.size() != targets.size())
                unsupported("The number of values differs from the number of columns");
            // SQLite refuses new bindings on a statement that has been stepped until it is reset,
            // and a reset alone keeps the old values; hence both calls, in this order.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            for (size_t c = 0; c < row.size(); ++c)
                bind(stmt, static_cast<int>(c + 1), row[c], *targets[c]);
            if (sqlite3_step(stmt) != SQLITE_DONE) fail();
            if (i < t.size()) {
                if (!t[i].isSymbol(",")) unsupported("',' expected between rows");
                ++i;
            }
        }
    }

    // Returns the cached INSERT for this table, column list and number of values, preparing it on
    // first use. The map keeps ownership; the pointer holds until dropTable clears the map or the
    // builder is destroyed.
    sqlite3_stmt* prepared(const std::string& table, const std::string& names, size_t count) {
        std::string key = lower(table) + "|" + names + "|" + std::to_string(count);
        // A new key creates an empty handle, which is what the test below looks for.
        auto& slot = statements_[key];
        if (!slot) {
            std::string sql = "INSERT INTO " + quoteName(table);
            if (!names.empty()) sql += " (" + names + ")";
            sql += " VALUES (";
            for (size_t c = 0; c < count; ++c) sql += c ? ", ?" : "?";
            sql += ")";
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) fail();
            slot.reset(raw);
        }
        return slot.get();
    }

    void bindText(sqlite3_stmt* stmt, int index, const std::string& text, const Column& column) {
        if (column.isDate) {
            auto date = normalizeDate(text);
            if (!date) unsupported("Not a date: '" + text + "'");
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed here because date is gone
            // before the statement is stepped.
            sqlite3_bind_text(stmt, index, date->c_str(), static_cast<int>(date->size()),
                              SQLITE_TRANSIENT);
            return;
        }
        sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

    // Accepts NULL, a string, CONVERT or CAST around a string, or a number with an optional sign,
    // tried in that order; anything else is refused rather than evaluated.
    void bind(sqlite3_stmt* stmt, int index, const Tokens& v, const Column& column) {
        if (v.size() == 1 && v[0].isWord("null")) {
            sqlite3_bind_null(stmt, index);
            return;
        }
        if (v.size() == 1 && v[0].kind == SqlToken::String) {
            bindText(stmt, index, v[0].stringValue(), column);
            return;
        }
        // CONVERT(type, 'literal'[, style]) and CAST('literal' AS type)
        if (v.size() >= 6 && isOneOf(v[0], {"convert", "cast"}) && v[1].isSymbol("(") &&
            v.back().isSymbol(")")) {
            // Takes the first string literal and passes over the named type and the style: the
            // target column decides how the text is stored. Six tokens is the shortest form, as in
            // CAST ( 'x' AS date ).
            const SqlToken* literal = nullptr;
            for (const auto& tok : v)
                if (tok.kind == SqlToken::String && !literal) literal = &tok;
            if (literal) {
                bindText(stmt, index, literal->stringValue(), column);
                return;
            }
        }
        size_t k = 0;
        bool negative = false;
        // A sign is a token of its own. For -5 there are two tokens, k becomes 1, and number is
        // put together as "-5".
        if (v.size() == 2 && (v[0].isSymbol("-") || v[0].isSymbol("+"))) {
            negative = v[0].isSymbol("-");
            k = 1;
        }
        if (v.size() == k + 1 && v[k].kind == SqlToken::Number) {
            std::string number = negative ? "-" : "";
            number += v[k].text;
            // Without a point or exponent the value is bound as a 64-bit integer, so large keys
            // keep their exact digits; 1.50 goes in as a double.
            bool integral = number.find_first_of(".eE") == std::string::npos;
            size_t used = 0;
            try {
                if (integral) {
                    long long value = std::stoll(number, &used);
                    if (used == number.size()) sqlite3_bind_int64(stmt, index, value);
                } else {
                    double value = std::stod(number, &used);
                    if (used == number.size()) sqlite3_bind_double(stmt, index, value);
                }
            } catch (const std::exception&) {
                // An integer beyond 64 bits throws and lands here. Zero differs from the length of
                // the text, so it is refused below, like a number with characters left over.
                used = 0;
            }
            if (used != number.size()) unsupported("Not a number: " + number);
            return;
        }
        unsupported("Only literal values are supported");
    }

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied before sqlite3_free, since raiseDatabaseError does not return and the message
            // would otherwise leak.
            std::string text = message ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            raiseDatabaseError(kErrCommandText, text);
        }
    }

    // Reads the connection's latest error, so it must be called before another SQLite call on db_
    // replaces it.
    [[noreturn]] void fail() { raiseDatabaseError(kErrUnspecified, sqlite3_errmsg(db_)); }

    sqlite3* db_;
    std::map<std::string, std::vector<Column>> tables_;
    std::map<std::string, StmtHandle> statements_;
};

// Compares raw lines before tokenizing, so a GO alone on its line splits even inside a string or
// comment. The batches are views into the script, which must outlive them.
std::vector<std::string_view> splitBatches(std::string_view script) {
    std::vector<std::string_view> batches;
    size_t start = 0, pos = 0;
    while (pos <= script.size()) {
        size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) end = script.size();
        std::string_view line = script.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (text::equalsNoCase(line, "go")) {
            // Ends where the GO line begins. In "A\nGO\nB", pos is 2 and start becomes 5, giving
            // "A\n" and then "B".
            batches.push_back(script.substr(start, pos - start));
            start = end + 1;
        }
        pos = end + 1;
    }
    // After a closing GO, start is at or past the end of the script, and no empty batch is added.
    if (start < script.size()) batches.push_back(script.substr(start));
    return batches;
}

}  // namespace

void buildSqliteDatabaseFromScript(const std::string& tsqlScript, const std::string& sqlitePath) {
    buildSqliteFile(sqlitePath, [&](sqlite3* db) {
        // Local to the lambda, so the statement handles it caches are destroyed before control
        // returns to buildSqliteFile.
        ScriptBuilder builder(db);
        for (std::string_view batch : splitBatches(tsqlScript)) builder.runBatch(batch);
    });
}

}  // namespace torvane
