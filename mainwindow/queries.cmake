# The query texts and the user-list entries: plain C++, shared by the program and its tests.
add_library(torvane_queries STATIC
  ${CMAKE_CURRENT_LIST_DIR}/queries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_list.cpp)
set_target_properties(torvane_queries PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(torvane_queries PUBLIC torvane_database)
