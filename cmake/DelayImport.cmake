# Import libraries that load their DLL at the first call instead of at the
# program's start, for the system DLLs a start-up does not need: the ODBC
# driver manager (SQL Server only), the common dialogs (the save and browse
# dialogs) and the shell (the documents folder, the browser). Under Wine each
# DLL loaded at start, with the DLLs it loads in turn, delays the first window.
#
#   torvane_delay_import(comdlg32)   ->  the target delay_comdlg32
#
# The list of functions is the system import library's own, read with nm, so
# that the delay library offers all it does; dlltool makes the library, which
# the delay-load helper of mingw-w64 (delayimp) serves.
find_program(TORVANE_DLLTOOL NAMES ${TORVANE_MINGW_PREFIX}-dlltool dlltool REQUIRED)

function(torvane_delay_import dll)
  find_library(import_${dll} NAMES ${dll} REQUIRED NO_CACHE)
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${import_${dll}}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${import_${dll}}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z0-9_@?$]+" functions "${symbols}")
  set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(f IN LISTS functions)
    string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${f}")
    string(APPEND def "${name}\n")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/${dll}.def "${def}")
  execute_process(COMMAND ${TORVANE_DLLTOOL} --input-def ${dir}/${dll}.def
    --output-delaylib ${dir}/lib${dll}_delay.a --dllname ${dll}.dll RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${TORVANE_DLLTOOL} could not make the delay library of ${dll}")
  endif()
  add_library(delay_${dll} INTERFACE)
  target_link_libraries(delay_${dll} INTERFACE ${dir}/lib${dll}_delay.a delayimp)
endfunction()

torvane_delay_import(odbc32)
torvane_delay_import(comdlg32)
torvane_delay_import(shell32)
