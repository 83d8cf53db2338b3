# The group grid: the plain cell store, and (with the GUI) the widget over it.
add_library(torvane_grid_data STATIC ${CMAKE_CURRENT_LIST_DIR}/grid_data.cpp)
set_target_properties(torvane_grid_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(torvane_grid_data PUBLIC torvane_text)

if(TORVANE_GUI)
  add_library(torvane_grid STATIC ${CMAKE_CURRENT_LIST_DIR}/flexgrid.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/flexgrid.h)
  set_target_properties(torvane_grid PROPERTIES AUTOMOC ON)
  target_link_libraries(torvane_grid PUBLIC torvane_grid_data Qt6::Widgets)

  # The program's pictures live with the main window; their target is made
  # here so that it exists whichever piece is built first.
  include(${PROJECT_SOURCE_DIR}/mainwindow/art/art.cmake)
endif()
