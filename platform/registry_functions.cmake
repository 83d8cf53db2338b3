# The registry functions over a per-user store of text files.
#
# platform_registry_store: the key tree, its text form and the hive files, a
# static library of position-independent code (tests reach it directly).
# platform_registry: the shared library with the registry functions, one
# copy per process so that a process has one table of key handles.

add_library(platform_registry_store STATIC
  ${CMAKE_CURRENT_LIST_DIR}/reg_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reg_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_store.cpp)
set_target_properties(platform_registry_store PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(platform_registry SHARED
  ${CMAKE_CURRENT_LIST_DIR}/registry_functions.cpp)
target_link_libraries(platform_registry PRIVATE platform_registry_store)
# Only the registry functions are exported.
set_target_properties(platform_registry PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
