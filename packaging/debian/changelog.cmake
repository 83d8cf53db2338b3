# cmake -DCHANGELOG=CHANGELOG.md -DDEBIAN_CHANGELOG=OUT -DRELEASES=OUT
#       -DPACKAGE=NAME -DMAINTAINER="NAME <ADDRESS>" -DVERSION=X.Y.Z -P changelog.cmake
#
# Makes, from the users' CHANGELOG.md, the package's changelog in Debian's
# form and the <release> elements of the AppStream metadata, so that the
# changes are written once. CHANGELOG.md's headings are
# "## VERSION (YYYY-MM-DD)" and its entries "- " lines continued on lines
# indented by two blanks; anything before the first heading is left out.
# The newest section must be VERSION's, the version of CMakeLists.txt: a
# version is not built before its changes are written down.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${CHANGELOG}" lines ENCODING UTF-8)

set(debian "")
set(releases "")
set(version "")
set(open_entry FALSE)

# Escapes what XML gives a meaning to.
function(xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "`" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

macro(close_entry)
  if(open_entry)
    xml_text(item "${entry}")
    string(APPEND releases "          <li>${item}</li>\n")
    set(open_entry FALSE)
  endif()
endmacro()

macro(close_version)
  close_entry()
  if(NOT version STREQUAL "")
    # Debian's changelog dates are RFC 5322 dates; the day's start, UTC.
    execute_process(COMMAND date -u -R -d "${date} 00:00:00 UTC"
      OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "CHANGELOG.md: ${version} has no date the date command reads: ${date}")
    endif()
    string(APPEND debian "\n -- ${MAINTAINER}  ${stamp}\n\n")
    string(APPEND releases "      </ul>\n    </description>\n  </release>\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][0-9A-Za-z.+~-]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    if(version STREQUAL "" AND NOT CMAKE_MATCH_1 STREQUAL VERSION)
      message(FATAL_ERROR "CHANGELOG.md: its newest section is ${CMAKE_MATCH_1}, but the "
        "version in CMakeLists.txt is ${VERSION}: write what changed for users in ${VERSION}")
    endif()
    close_version()
    set(version "${CMAKE_MATCH_1}")
    set(date "${CMAKE_MATCH_2}")
    string(APPEND debian "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    string(APPEND releases
      "  <release version=\"${version}\" date=\"${date}\">\n    <description>\n      <ul>\n")
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "CHANGELOG.md: a heading not of the form \"## VERSION (YYYY-MM-DD)\": ${line}")
  elseif(version STREQUAL "")
    # The file's own introduction.
  elseif(line MATCHES "^- (.*)$")
    close_entry()
    set(entry "${CMAKE_MATCH_1}")
    set(open_entry TRUE)
    string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  ([^ ].*)$" AND open_entry)
    string(APPEND entry " ${CMAKE_MATCH_1}")
    string(APPEND debian "    ${CMAKE_MATCH_1}\n")
  elseif(line STREQUAL "")
  else()
    message(FATAL_ERROR "CHANGELOG.md: neither an entry nor its continuation: ${line}")
  endif()
endforeach()
close_version()

if(debian STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md has no version")
endif()
# The newest version's changes end in a blank line too; Debian's form does not.
string(REGEX REPLACE "\n+$" "\n" debian "${debian}")
file(WRITE "${DEBIAN_CHANGELOG}" "${debian}")
string(REGEX REPLACE "\n$" "" releases "${releases}")
file(WRITE "${RELEASES}" "${releases}")
