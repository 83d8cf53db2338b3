# Fails when the tree stops saying which files may touch a window: only a
# file in a qt/ or win32/ folder includes a toolkit, windows.h or a front
# end's header, beside the system layers (platform/, database/, registry/,
# winui/ and their tests); nothing outside the windows (with their tests and
# their figures in bench/mainwindow/) includes the main window's folder; and no folder includes one that stands above it in the
# table of ARCHITECTURE.md. Run as
#   cmake -DROOT=<top of the tree> -P include_check.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# The top's folders one by one, so that build trees and vendored code, which
# are not ours, are never walked.
file(GLOB _tops RELATIVE "${ROOT}" "${ROOT}/*")
set(_files "")
foreach(_top IN LISTS _tops)
  if(NOT IS_DIRECTORY "${ROOT}/${_top}" OR _top MATCHES "^(third_party|build.*|\\..*)$")
    continue()
  endif()
  file(GLOB_RECURSE _found RELATIVE "${ROOT}" LIST_DIRECTORIES false
    "${ROOT}/${_top}/*.h" "${ROOT}/${_top}/*.hpp" "${ROOT}/${_top}/*.c" "${ROOT}/${_top}/*.cc"
    "${ROOT}/${_top}/*.cpp" "${ROOT}/${_top}/*.cpp.in")
  list(APPEND _files ${_found})
endforeach()

# A toolkit's header, or one of the system's window headers.
set(_toolkit "^#[ \t]*include[ \t]*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*|(windows|windowsx|winuser|wingdi|commctrl|commdlg|shellapi|shlobj|uxtheme|objbase|ole2|oleauto|oleidl|ocidl|winbase)\\.h)>")
# A front end's own header: anything in a qt/ or win32/ folder, or the
# Windows control layer.
set(_front_end_header "^#[ \t]*include[ \t]*\"([^\"]*/)?(qt|win32)/[^\"]*\"|^#[ \t]*include[ \t]*\"winui/")
set(_mainwindow_header "^#[ \t]*include[ \t]*\"mainwindow/")

# The folders in the order of ARCHITECTURE.md's table, top row first (the
# rows of one folder each).
set(_order "")
if(EXISTS "${ROOT}/ARCHITECTURE.md")
  file(STRINGS "${ROOT}/ARCHITECTURE.md" _rows REGEX "^\\| `[a-z0-9_]+/` \\|")
  foreach(_row IN LISTS _rows)
    string(REGEX REPLACE "^\\| `([a-z0-9_]+)/` \\|.*" "\\1" _folder "${_row}")
    list(APPEND _order "${_folder}")
  endforeach()
endif()

set(_faults "")
foreach(_file IN LISTS _files)
  set(_front_end FALSE)
  if(_file MATCHES "(^|/)(qt|win32)/")
    set(_front_end TRUE)
  endif()
  set(_system_layer FALSE)
  if(_file MATCHES "^(tests/)?(platform|database|registry|winui)/")
    set(_system_layer TRUE)
  endif()
  set(_window FALSE)
  if(_front_end OR _file MATCHES "^(tests/|bench/)?mainwindow/")
    set(_window TRUE)
  endif()
  string(REGEX REPLACE "/.*" "" _top "${_file}")
  list(FIND _order "${_top}" _rank)
  file(STRINGS "${ROOT}/${_file}" _includes REGEX "^#[ \t]*include")
  foreach(_line IN LISTS _includes)
    if(_rank GREATER -1 AND _line MATCHES "^#[ \t]*include[ \t]*\"([a-z0-9_]+)/")
      list(FIND _order "${CMAKE_MATCH_1}" _used)
      if(_used GREATER -1 AND _used LESS _rank)
        list(APPEND _faults "${_file}: includes a folder above its own in ARCHITECTURE.md: ${_line}")
      endif()
    endif()
    if(NOT _front_end AND NOT _system_layer)
      if(_line MATCHES "${_toolkit}")
        list(APPEND _faults "${_file}: includes a toolkit or window header outside a qt/ or win32/ folder: ${_line}")
      elseif(_line MATCHES "${_front_end_header}")
        list(APPEND _faults "${_file}: includes a front end's header outside a qt/ or win32/ folder: ${_line}")
      endif()
    endif()
    if(NOT _window AND _line MATCHES "${_mainwindow_header}")
      list(APPEND _faults "${_file}: includes the main window's folder from outside the windows: ${_line}")
    endif()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n" _text)
  message(FATAL_ERROR "The includes break the layout (ARCHITECTURE.md):\n${_text}")
endif()
list(LENGTH _files _count)
message(STATUS "Layout: ${_count} files, includes as the folders say")
