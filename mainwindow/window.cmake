# The main window's plain logic (no Qt): the resize rule, the date key, the
# sort state, the time-out doubling, the spreadsheet application factory.
add_library(torvane_window_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sort_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_timeout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_app.cpp)
# Dates read from text the way the database client writes them.
target_link_libraries(torvane_window_logic PUBLIC torvane_database)

set(torvane_window_deps torvane_settings_qt torvane_settings torvane_database torvane_grid
  torvane_queries)
set(torvane_window_ready ON)
foreach(dep IN LISTS torvane_window_deps)
  if(NOT TARGET ${dep})
    set(torvane_window_ready OFF)
  endif()
endforeach()
if(TORVANE_GUI AND NOT torvane_window_ready)
  message(WARNING "The main window is not built: one of ${torvane_window_deps} is missing")
endif()

if(TORVANE_GUI AND torvane_window_ready)
  if(NOT TARGET torvane_art AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/art/art.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/art/art.cmake)
  endif()

  # The windows, as a library so that the widget tests drive the same code.
  add_library(torvane_window STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frmTorvane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmTorvane.h
    ${CMAKE_CURRENT_LIST_DIR}/frmAccessingDB.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmAccessingDB.h
    ${CMAKE_CURRENT_LIST_DIR}/main_prompts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_prompts.h
    ${CMAKE_CURRENT_LIST_DIR}/wait_cursor.h
    ${CMAKE_CURRENT_LIST_DIR}/twips.h
    ${CMAKE_CURRENT_LIST_DIR}/program_icon.h)
  set_target_properties(torvane_window PROPERTIES AUTOMOC ON)
  target_link_libraries(torvane_window PUBLIC
    torvane_window_logic torvane_settings_qt torvane_settings torvane_database
    torvane_grid torvane_queries Qt6::Widgets)

  add_executable(Torvane ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(Torvane PRIVATE torvane_window torvane_art)
endif()

# Points the stored settings at a database when there are none (used by
# scripts/run to start on the demo database).
if(NOT WIN32 AND TARGET torvane_settings AND TARGET torvane_database AND TARGET platform_com)
  add_executable(torvane-seed-settings ${CMAKE_CURRENT_LIST_DIR}/seed_settings.cpp)
  target_link_libraries(torvane-seed-settings PRIVATE torvane_settings torvane_database
    platform_com)
endif()

# Where scripts/run finds what it starts; written at generate time.
if(TARGET Torvane AND TARGET torvane-seed-settings AND TARGET regsvr AND TARGET Registry)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/mainwindow/run-paths.sh CONTENT
"TORVANE='$<TARGET_FILE:Torvane>'
SEED_SETTINGS='$<TARGET_FILE:torvane-seed-settings>'
REGSVR='$<TARGET_FILE:regsvr>'
REGISTRY_LIBRARY='$<TARGET_FILE:Registry>'
DEMO_DATABASE='${CMAKE_BINARY_DIR}/demo/demo.sqlite'
")
endif()
