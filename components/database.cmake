# The database client: SQL Server over ODBC and the embedded SQLite engine with
# its T-SQL compatibility layer. Plain C++, no Qt.
find_package(SQLite3 REQUIRED)
find_library(TORVANE_ODBC_LIBRARY NAMES odbc REQUIRED)

# UTF-8 and UTF-16 conversions, shared with the settings.
add_library(torvane_text STATIC ${CMAKE_CURRENT_LIST_DIR}/utf_text.cpp)
set_target_properties(torvane_text PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(torvane_database STATIC
  ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iso_datetime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_recordset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/odbc_connection_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/odbc_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlite_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tsql_collation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tsql_like.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tsql_tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tsql_rewrite.cpp
)
set_target_properties(torvane_database PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(torvane_database PUBLIC torvane_connection_string torvane_text
  PRIVATE SQLite::SQLite3 ${TORVANE_ODBC_LIBRARY})

add_executable(tsql2sqlite ${CMAKE_CURRENT_LIST_DIR}/tsql2sqlite.cpp)
target_link_libraries(tsql2sqlite PRIVATE torvane_database)

# Figures for the embedded engine (bench/database_bench.cpp).
find_package(benchmark QUIET)
if(benchmark_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../bench/database_bench.cpp)
  add_executable(database_bench ${CMAKE_CURRENT_LIST_DIR}/../bench/database_bench.cpp)
  target_link_libraries(database_bench PRIVATE torvane_database benchmark::benchmark)
endif()
