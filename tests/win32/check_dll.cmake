# Checks the file ${DLL} as a loader sees it: it exports exactly the four
# entry points of an in-process server, by name, and imports system DLLs only,
# so that nothing needs installing beside it.
cmake_minimum_required(VERSION 3.25)
set(system_dlls kernel32.dll advapi32.dll ole32.dll oleaut32.dll user32.dll msvcrt.dll)
set(entry_points DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The table of names: a heading, then one "\t[ n] Name" line per export.
string(REGEX MATCH "\n\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z0-9_@?$]+" rows "${table}")
set(names "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^.*\\] " "" name "${row}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL entry_points)
  message(FATAL_ERROR "${DLL} exports [${names}], expected exactly [${entry_points}]")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imports found in ${DLL}")
endif()
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" name "${line}")
  string(TOLOWER "${name}" name)
  list(APPEND imported ${name})
  if(NOT name IN_LIST system_dlls)
    message(FATAL_ERROR "${DLL} imports ${name}, which is not a system DLL")
  endif()
endforeach()
message(STATUS "exports: ${names}; imports: ${imported}")
