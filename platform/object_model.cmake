# The component object model for this system: automation types, code page
# conversion and object creation through the registry. One shared copy per
# process, so that every library loaded by class identifier sees the same
# table of loaded libraries.
add_library(platform_com SHARED
  ${CMAKE_CURRENT_LIST_DIR}/com_bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_codepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_guid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_variant.cpp)
target_include_directories(platform_com PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
set_target_properties(platform_com PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_link_libraries(platform_com PUBLIC platform_registry PRIVATE ${CMAKE_DL_LIBS})

# regsvr [/u] [/s] library: calls a class server's (un)registration entry point.
add_executable(regsvr ${CMAKE_CURRENT_LIST_DIR}/regsvr.cpp)
target_link_libraries(regsvr PRIVATE platform_com ${CMAKE_DL_LIBS})
