#include "history/recorded_tables.h"

namespace torvane::history {

const std::vector<RecordedTable>& recordedTables() {
    using K = ColumnKind;
    static const std::vector<RecordedTable> tables = {
        {"userinfo",
         {{"userid", "char(12)", K::Text},
          {"username", "varchar(64)", K::Text},
          {"lastname", "varchar(32)", K::Text},
          {"firstname", "varchar(32)", K::Text}},
         {"userid"},
         {{"lastname", "firstname"}},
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
         {{"seccodeid"}},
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
         {{"userid", "Type", "family", "name"}, {"family", "name"}},
         {{"userid", "Type", "family", "name"}, {"family", "name", "Type", "userid"}}},
    };
    return tables;
}

std::string columnList(const RecordedTable& table, const std::string& prefix) {
    std::string list;
    for (const auto& column : table.columns) {
        if (!list.empty()) list += ", ";
        list += prefix;
        list += column.name;
    }
    return list;
}

}  // namespace torvane::history
