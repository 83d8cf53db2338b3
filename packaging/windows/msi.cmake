# The Windows installer, Torvane-<version>-x64.msi in the top of the Windows
# tree, built by wixl (Debian's wixl, of msitools) from the files of dist/.
# Included from the top CMakeLists.txt in the Windows tree, after the target
# windows_dist. The .wxs is written here from the project's version and from
# the identifiers of the type library's source, so that neither is written
# twice.

find_program(TORVANE_WIXL wixl)
if(NOT TORVANE_WIXL)
  message(FATAL_ERROR "The Windows installer needs wixl (scripts/install-deps installs the "
    "Debian package wixl), or configure with -DTORVANE_MSI=OFF")
endif()

# Torvane's upgrade code: the same for every version, so that a newer package
# finds and replaces an older one.
set(TORVANE_MSI_UPGRADE_CODE "{2A869547-F12A-49E9-99C5-622E6F3ABD2D}")
set(TORVANE_MSI_VERSION ${PROJECT_VERSION})
# The first version past this one's patch level: below it, a package is a
# build of this same version.
math(EXPR _next_patch "${PROJECT_VERSION_PATCH} + 1")
set(TORVANE_MSI_NEXT_PATCH ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${_next_patch})
set(TORVANE_MSI_DIST ${CMAKE_BINARY_DIR}/dist)
set(TORVANE_MSI ${CMAKE_BINARY_DIR}/Torvane-${PROJECT_VERSION}-x64.msi
    CACHE INTERNAL "The Windows installer this tree builds")

# The identifiers, names and version of the class, its interface and its
# type library, as Registry.idl declares them.
set(_idl ${PROJECT_SOURCE_DIR}/registry/windows/Registry.idl)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_idl})
file(READ ${_idl} _idl_text)
set(_uuid "uuid\\(([0-9A-Fa-f-]+)\\)")
set(_attributes "[^]]*\\][ \t\r\n]*")
function(_torvane_idl_item pattern what out_id out_name)
  if(NOT _idl_text MATCHES "${_uuid}${_attributes}${pattern}[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*)")
    message(FATAL_ERROR "No ${what} with its uuid found in ${_idl}")
  endif()
  string(TOUPPER "{${CMAKE_MATCH_1}}" _id)
  set(${out_id} ${_id} PARENT_SCOPE)
  set(${out_name} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()
_torvane_idl_item(library "type library" TORVANE_LIBID TORVANE_TYPELIB_NAME)
_torvane_idl_item("interface" "interface" TORVANE_IID TORVANE_INTERFACE_NAME)
_torvane_idl_item(coclass "class" TORVANE_CLSID TORVANE_CLASS_NAME)
# The type library's version, keyed in hexadecimal as the system registers
# it: 11.0 is "b.0".
if(NOT _idl_text MATCHES "version\\(([0-9]+)\\.([0-9]+)\\)${_attributes}library")
  message(FATAL_ERROR "No version of the type library found in ${_idl}")
endif()
math(EXPR _major "${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR _minor "${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" _major ${_major})
string(REGEX REPLACE "^0x" "" _minor ${_minor})
set(TORVANE_TYPELIB_VERSION "${_major}.${_minor}")
# The programmatic identifier: the library's name, a dot, the class's name.
set(TORVANE_PROGID "${TORVANE_TYPELIB_NAME}.${TORVANE_CLASS_NAME}")
# The automation marshaler, which carries the dual interface between apartments.
set(TORVANE_AUTOMATION_MARSHALER "{00020424-0000-0000-C000-000000000046}")

# The licences the package carries, as files of dist/.
set(TORVANE_MSI_LICENCE_FILES "")
foreach(_licence IN LISTS TORVANE_DIST_LICENCES)
  get_filename_component(_file ${_licence} NAME)
  string(MAKE_C_IDENTIFIER "Licence_${_file}" _id)
  string(APPEND TORVANE_MSI_LICENCE_FILES
    "            <File Id=\"${_id}\" Name=\"${_file}\" Source=\"${_file}\"/>\n")
endforeach()

set(TORVANE_MSI_WXS ${CMAKE_BINARY_DIR}/packaging/Torvane.wxs
    CACHE INTERNAL "The installer's source, as wixl reads it")
configure_file(${CMAKE_CURRENT_LIST_DIR}/Torvane.wxs.in ${TORVANE_MSI_WXS} @ONLY)

add_custom_command(
  OUTPUT ${TORVANE_MSI}
  COMMAND ${TORVANE_WIXL} -a x64 -o ${TORVANE_MSI} ${TORVANE_MSI_WXS}
  WORKING_DIRECTORY ${TORVANE_MSI_DIST}
  # The programs and the database as built: dist/ holds their copies, made
  # by windows_dist before this runs.
  DEPENDS ${TORVANE_MSI_WXS} windows_dist ${TORVANE_DIST_FILES} Torvane Registry torvane-access
          tsql2sqlite ${TORVANE_DEMO_DATABASE}
  COMMENT "Building the installer Torvane-${PROJECT_VERSION}-x64.msi"
  VERBATIM)
add_custom_target(windows_msi ALL DEPENDS ${TORVANE_MSI})
