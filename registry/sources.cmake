# The sources of the Registry library, the same on every system.
set(TORVANE_REGISTRY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ansi_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/class_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_typeinfo.cpp)
