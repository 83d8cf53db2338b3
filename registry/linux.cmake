# Registry.so: the in-process class server, loaded by the object model when a
# caller creates the class by its identifier. Only the four entry points are
# visible.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
add_library(Registry SHARED ${TORVANE_REGISTRY_SOURCES})
set_target_properties(Registry PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(Registry PRIVATE platform_com platform_registry ${CMAKE_DL_LIBS})
