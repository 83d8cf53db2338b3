# The LibreOffice SDK as Debian installs it (libreoffice-dev): the UNO headers,
# the C++ binding's libraries and the header generator. Sets
# TORVANE_LIBREOFFICE_SDK_FOUND and, when found, the TORVANE_UNO_* paths.
set(TORVANE_OFFICE_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH
  "The office's program folder (soffice, types.rdb, the UNO libraries)")

find_program(TORVANE_CPPUMAKER cppumaker
  PATHS /usr/lib/libreoffice/sdk/bin NO_DEFAULT_PATH)
find_path(TORVANE_UNO_INCLUDE_DIR cppuhelper/bootstrap.hxx
  PATHS /usr/include/libreoffice NO_DEFAULT_PATH)
set(TORVANE_UNO_LIBRARY_DIR /usr/lib/libreoffice/sdk/lib)
set(TORVANE_UNO_LIBRARIES)
foreach(name uno_cppuhelpergcc3 uno_cppu uno_salhelpergcc3 uno_sal)
  find_library(TORVANE_LIB_${name} ${name} PATHS ${TORVANE_UNO_LIBRARY_DIR} NO_DEFAULT_PATH)
  list(APPEND TORVANE_UNO_LIBRARIES ${TORVANE_LIB_${name}})
endforeach()

set(TORVANE_LIBREOFFICE_SDK_FOUND OFF)
set(TORVANE_LIBREOFFICE_SDK_MISSING "")
foreach(piece TORVANE_CPPUMAKER TORVANE_UNO_INCLUDE_DIR TORVANE_LIB_uno_cppuhelpergcc3
    TORVANE_LIB_uno_cppu TORVANE_LIB_uno_salhelpergcc3 TORVANE_LIB_uno_sal)
  if(NOT ${piece})
    list(APPEND TORVANE_LIBREOFFICE_SDK_MISSING ${piece})
  endif()
endforeach()
foreach(file types.rdb types/offapi.rdb)
  if(NOT EXISTS ${TORVANE_OFFICE_PROGRAM_DIR}/${file})
    list(APPEND TORVANE_LIBREOFFICE_SDK_MISSING ${TORVANE_OFFICE_PROGRAM_DIR}/${file})
  endif()
endforeach()
if(NOT TORVANE_LIBREOFFICE_SDK_MISSING)
  set(TORVANE_LIBREOFFICE_SDK_FOUND ON)
endif()
