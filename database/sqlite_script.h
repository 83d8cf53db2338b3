// Building a database file for the embedded engine from a T-SQL script, for the
// demo database and for test fixtures.
//
// The T-SQL taken:
//   - batches separated by lines holding only GO; statements separated by ';'
//     or simply by the keyword that starts the next statement;
//   - comments (-- to the end of the line, /* ... */);
//   - CREATE TABLE [schema.]name (column type [(n[,m]) | (max)] [NULL | NOT NULL]
//     [PRIMARY KEY [CLUSTERED | NONCLUSTERED]] [UNIQUE] [IDENTITY(a,b)]
//     [DEFAULT literal], ... [, CONSTRAINT name PRIMARY KEY (columns)]);
//     the schema (sysdba) is dropped, since the engine attaches the file as
//     sysdba; every column is declared COLLATE TSQL (the rules touch only
//     text values); IDENTITY is dropped (values must be given);
//   - CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON table (columns);
//   - DROP TABLE [IF EXISTS] name;
//   - INSERT [INTO] table [(columns)] VALUES (row)[, (row)...] of literals:
//     'text', N'text', numbers, NULL, and CONVERT(type, 'literal'[, style]) or
//     CAST('literal' AS type); the table must be created by the same script;
//   - SET ..., USE ..., PRINT ..., BEGIN TRAN[SACTION], COMMIT [TRAN[SACTION]]
//     are accepted and ignored.
// Dates for DATETIME, SMALLDATETIME and DATE columns are written as ISO-8601
// text "YYYY-MM-DD HH:MM:SS[.fff]"; the literal may be "YYYY-MM-DD[ HH:MM[:SS[.fff]]]",
// with 'T' for the blank, or "YYYYMMDD[ HH:MM[:SS[.fff]]]".
#pragma once

#include <string>

namespace torvane {

// Runs `tsqlScript` into a new SQLite file at `sqlitePath` (replacing it only
// once the whole script has run), with the planner's statistics of its tables
// and indexes (table sqlite_stat1). Raises RaisedError with the failing
// statement on error.
void buildSqliteDatabaseFromScript(const std::string& tsqlScript, const std::string& sqlitePath);

}  // namespace torvane
