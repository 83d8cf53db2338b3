/*
 * Holds one fixed description of the five tables a history keeps, and spells out their column
 * lists for use in statements. The description is built on the first call of recordedTables and
 * handed out by reference from then on, so callers share one copy that lasts as long as the
 * program. columnList reads a single entry of it and changes nothing.
 */
#include "history/recorded_tables.h"

namespace torvane::history {

const std::vector<RecordedTable>& recordedTables() {
    using K = ColumnKind;
    // The braces fill RecordedTable in member order: name, columns, key, the history's indexes,
    // the CRM's own. The last two have the same type, so swapping them would still compile.
    static const std::vector<RecordedTable> tables = {
        {"userinfo",
         {{"userid", "char(12)", K::Text},
          {"username", "varchar(64)", K::Text},
          {"lastname", "varchar(32)", K::Text},
          {"firstname", "varchar(32)", K::Text}},
         {"userid"},
         {{"lastname", "firstname", "valid_from", "valid_until"}},
         {{"lastname", "firstname"}}},
        {"usersecurity",
         {{"userid", "char(12)", K::Text},
          {"usercode", "varchar(32)", K::Text},
          {"type", "char(1)", K::Text}},
         {"userid"},
         {},
         {{"usercode"}}},
        {"seccodes",
         {{"seccodeid", "char(12)", K::Text}, {"seccodedesc", "varchar(64)", K::Text}},
         {"seccodeid"},
         {},
         {}},
        {"secrights",
         {{"accessid", "char(12)", K::Text}, {"seccodeid", "char(12)", K::Text}},
         {"accessid", "seccodeid"},
         {{"seccodeid", "valid_from", "valid_until"}},
         {{"seccodeid"}}},
        {"plugin",
         {{"pluginid", "char(12)", K::Text},
          {"Type", "int", K::Integer},
          {"family", "varchar(32)", K::Text},
          {"name", "varchar(64)", K::Text},
          {"userid", "char(12)", K::Text},
          {"basedon", "char(12)", K::Text},
          {"createdate", "datetime", K::Date}},
         {"pluginid"},
         // Each as the CRM's, and holding every column that the groups of a
         // user and their counts, and the user list, read: the rows of other
         // recordings are passed over in the index alone.
         {{"userid", "Type", "family", "name", "valid_from", "valid_until", "pluginid", "basedon"},
          {"family", "name", "Type", "userid", "valid_from", "valid_until"}},
         {{"userid", "Type", "family", "name"}, {"family", "name", "Type", "userid"}}},
    };
    return tables;
}

std::string columnList(const RecordedTable& table, const std::string& prefix) {
    std::string list;
    for (const auto& column : table.columns) {
        // The separator goes before each column but the first: seccodes with the prefix "sc."
        // gives "sc.seccodeid, sc.seccodedesc".
        if (!list.empty()) list += ", ";
        list += prefix;
        list += column.name;
    }
    return list;
}

}  // namespace torvane::history
