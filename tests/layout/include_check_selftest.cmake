# The layout check itself, on a small tree of its own: each kind of fault is
# reported, and the includes the layout allows are not. Run as
#   cmake -DCHECK=<include_check.cmake> -DWORK=<scratch folder> -P include_check_selftest.cmake
file(REMOVE_RECURSE "${WORK}")

function(source path text)
  file(WRITE "${WORK}/${path}" "${text}\n")
endfunction()

# Allowed: a front end includes its toolkit and the main window; the system
# layers include windows.h; plain logic includes plain logic.
source(mainwindow/qt/window.cpp "#include <QWidget>\n#include \"mainwindow/main_window_logic.h\"")
source(settings/win32/dialog.cpp "#include <windows.h>\n#include \"winui/form.h\"")
source(tests/win32/window_test.cpp "#include <windows.h>\n#include \"mainwindow/win32/frmTorvane_win.h\"")
source(database/odbc_api.h "#  include <windows.h>")
source(mainwindow/main_window_logic.cpp "#include \"visibility/routes.h\"")
source(third_party/lib/lib.c "#include <windows.h>")
source(ARCHITECTURE.md "| folder | what |\n|---|---|\n| `bench/`, `tests/` | all |\n| `mainwindow/` | windows |\n| `visibility/` | the question |\n| `database/` | the client |")
source(visibility/routes.cpp "#include \"database/database.h\"\n#include \"text/unicode.h\"")
file(WRITE "${WORK}/build-x/mainwindow/moc.cpp" "#include <QObject>\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "A tree that keeps the layout was refused:\n${_err}")
endif()

# Each fault on its own.
set(_faults
  "grid/grid_data.cpp|#include <QWidget>|a toolkit"
  "settings/config.cpp|#include <windows.h>|a toolkit"
  "visibility/routes.h|#  include <QtCore/QString>|a toolkit"
  "tests/settings/config_test.cpp|#include \"settings/qt/frmConfig.h\"|a front end's header"
  "spreadsheet/export.cpp|#include \"winui/controls.h\"|a front end's header"
  "access/main.cpp|#include \"mainwindow/group_routes.h\"|the main window's folder"
  "tests/visibility/routes_test.cpp|#include \"mainwindow/sort_state.h\"|the main window's folder"
  "database/engine.cpp|#include \"visibility/queries.h\"|a folder above its own")
foreach(_case IN LISTS _faults)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _path)
  list(GET _parts 1 _line)
  list(GET _parts 2 _kind)
  source("${_path}" "${_line}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(_result EQUAL 0)
    message(FATAL_ERROR "Not refused: ${_path} with ${_line}")
  endif()
  string(FIND "${_err}" "${_path}: includes ${_kind}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "Refused, but not for ${_path} (${_kind}):\n${_err}")
  endif()
  file(REMOVE "${WORK}/${_path}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "The layout check refuses each fault and keeps a sound tree")
