# Registry.dll: the in-process class server built for Windows with mingw-w64.
# Included from registry/CMakeLists.txt; the class itself is the portable
# source in registry/, this adds the type library, the version resource and
# the export list.

set(TORVANE_WINE_IDL_DIR /usr/include/wine/wine/windows
    CACHE PATH "Wine's .idl files (oaidl.idl), read by widl only")
set(TORVANE_WINE_TLB_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
    CACHE PATH "Wine's stdole2.tlb, which the type library imports")
if(NOT TORVANE_WIDL)
  find_program(TORVANE_WIDL NAMES x86_64-w64-mingw32-widl widl REQUIRED)
endif()

set(_registry_win ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(_registry_gen ${CMAKE_CURRENT_BINARY_DIR}/windows)
file(MAKE_DIRECTORY ${_registry_gen})

add_custom_command(
  OUTPUT ${_registry_gen}/Registry.tlb
  COMMAND ${TORVANE_WIDL} --win64 -t -o ${_registry_gen}/Registry.tlb
          -I ${TORVANE_WINE_IDL_DIR} -L ${TORVANE_WINE_TLB_DIR} ${_registry_win}/Registry.idl
  DEPENDS ${_registry_win}/Registry.idl
  COMMENT "Compiling the type library QuennelRegistryEditor"
  VERBATIM)
add_custom_target(registry_typelib DEPENDS ${_registry_gen}/Registry.tlb)

# The class and its server: the same sources as on every other system.
include(${CMAKE_CURRENT_SOURCE_DIR}/sources.cmake)

add_library(Registry SHARED ${TORVANE_REGISTRY_SOURCES} ${_registry_win}/Registry.rc
                            ${_registry_win}/Registry.def)
set_target_properties(Registry PROPERTIES PREFIX "" OUTPUT_NAME Registry)
add_dependencies(Registry registry_typelib)
set_source_files_properties(${_registry_win}/Registry.rc PROPERTIES
  OBJECT_DEPENDS ${_registry_gen}/Registry.tlb)
# windres finds Registry.tlb through the include path.
target_include_directories(Registry PRIVATE $<$<COMPILE_LANGUAGE:RC>:${_registry_gen}>)
target_link_libraries(Registry PRIVATE advapi32 ole32 oleaut32 uuid)
