#include "database/tsql_rewrite.h"

#include <gtest/gtest.h>

namespace torvane {
namespace {

TEST(WrapOuterAggregates, WrapsAggregatesOfOuterAliasesInASubquerysWhere) {
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        // the groups query's shape
        {"select p.family, (select p2.createdate from sysdba.plugin p2 where p2.pluginid = "
         "min(p.pluginid)) As d from sysdba.plugin p group by p.family",
         "select p.family, (select p2.createdate from sysdba.plugin p2 where p2.pluginid = "
         "(select min(p.pluginid))) As d from sysdba.plugin p group by p.family"},
        // joined subquery, aliases introduced by JOIN and AS
        {"select (select u.name from plugin AS q inner join users u on (q.uid = u.uid) where "
         "q.id = MAX(x.basedon)) from plugin x group by x.name",
         "select (select u.name from plugin AS q inner join users u on (q.uid = u.uid) where "
         "q.id = (select MAX(x.basedon))) from plugin x group by x.name"},
        // written without blanks, in nested parentheses of the WHERE
        {"select (select 1 from t2 b where(b.id=min(a.id)and b.k=1)) from t1 a group by a.k",
         "select (select 1 from t2 b where(b.id=(select min(a.id))and b.k=1)) from t1 a group by "
         "a.k"},
        // two levels up
        {"select (select (select 1 from t3 c where c.id = max(a.id)) from t2 b) from t1 a",
         "select (select (select 1 from t3 c where c.id = (select max(a.id))) from t2 b) from t1 "
         "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(wrapOuterAggregates(c.sql), c.expected) << c.sql;
}

TEST(WrapOuterAggregates, LeavesEverythingElseAsWritten) {
    const char* unchanged[] = {
        // aggregates in the select list or HAVING of their own query
        "select max(p.basedon), min(p.pluginid) from sysdba.plugin p group by p.name",
        "select p.name from plugin p group by p.name having count(p.id) > 1",
        // an aggregate of the subquery's own alias
        "select (select max(p2.id) from plugin p2 where p2.k = 1) from plugin p",
        "select * from t1 a where a.id in (select b.id from t2 b where b.v = max(b.v))",
        // unqualified arguments could be either query's
        "select (select 1 from t2 b where b.id = min(id)) from t1 a group by a.k",
        // a top-level WHERE
        "select a.k from t1 a where a.id = max(a.id)",
        // text in quotes and comments
        "select 'where x = min(a.id)' from t1 a -- where min(a.id)\n",
        // an already wrapped aggregate
        "select (select 1 from t2 b where b.id = (select min(a.id))) from t1 a group by a.k",
        // a column that merely has an aggregate's name
        "select (select 1 from t2 b where b.min = a.max) from t1 a",
    };
    for (const char* sql : unchanged) EXPECT_EQ(wrapOuterAggregates(sql), sql) << sql;
}

TEST(CollateTextLiterals, GivesEveryTextLiteralTheServersRules) {
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"where (ui.lastname is null and ' ' = '')",
         "where (ui.lastname is null and ' ' COLLATE TSQL = '' COLLATE TSQL)"},
        {"select 1 where 'O''B '<>N'o''b'",
         "select 1 where 'O''B ' COLLATE TSQL<>'o''b' COLLATE TSQL"},
        {"where x in ('a', 'b')", "where x in ('a' COLLATE TSQL, 'b' COLLATE TSQL)"},
        {"case 'a' when 'A ' then 1 end",
         "case 'a' COLLATE TSQL when 'A ' COLLATE TSQL then 1 end"},
        {"('a')=('b')", "('a' COLLATE TSQL)=('b' COLLATE TSQL)"},
        // two statements; a literal at the very end
        {"select 'a'; select 'b'", "select 'a' COLLATE TSQL; select 'b' COLLATE TSQL"},
        // already collated, names written as strings, blobs, pragma
        // arguments, numbers, text in quotes and comments: as written
        {"where 'a' = 'b' collate NOCASE", "where 'a' COLLATE TSQL = 'b' collate NOCASE"},
        {"select count(*) as 'n', x collate 'binary'",
         "select count(*) as 'n', x collate 'binary'"},
        {"where b = X'00ff' or b = x'01'", "where b = X'00ff' or b = x'01'"},
        {"pragma table_info('t'); select 't'", "pragma table_info('t'); select 't' COLLATE TSQL"},
        {"where '1' = 1", "where '1' COLLATE TSQL = 1"},
        {"select 1 -- 'a' = 'b'\n", "select 1 -- 'a' = 'b'\n"},
        {"select [it's], \"a'b\" from t", "select [it's], \"a'b\" from t"},
        // an unclosed literal stays for SQLite to refuse
        {"select 'abc", "select 'abc"},
        {"select N'", "select N'"},
    };
    for (const auto& c : cases) EXPECT_EQ(collateTextLiterals(c.sql), c.expected) << c.sql;
}

}  // namespace
}  // namespace torvane
