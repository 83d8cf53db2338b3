# The manual page of a program from what its --help prints, so that the two
# cannot say different things:
#
#   cmake -DPROGRAM=... -DTEMPLATE=page.1.in -DOUT=page.1 -DVERSION=... -P usage-man.cmake
#
# The usage text's form (access/main.cpp): the synopsis up to the first empty
# line ("usage: " before its first line, its other lines aligned under it);
# then paragraphs of entries, each "  TERM  what it does" (two blanks before
# the term, two or more after it) with its further lines indented deeper; a
# paragraph may begin with a heading line of its own ending in a colon, and
# a line of no other form is prose. The entries of the paragraph headed
# "exit status:" are the page's EXIT STATUS, every other entry is an option. The template's @TORVANE_USAGE_SYNOPSIS@,
# @TORVANE_USAGE_OPTIONS@, @TORVANE_USAGE_EXIT_STATUS@ and @TORVANE_VERSION@
# are replaced; the rest of it is the page's prose.

cmake_policy(VERSION 3.20)

foreach(var PROGRAM TEMPLATE OUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "usage-man.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help
  OUTPUT_VARIABLE usage ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR usage STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help ended with ${status}: ${errors}")
endif()

# Lines as a CMake list: the characters lists treat specially are held as
# stand-ins meanwhile.
string(REPLACE ";" "<semicolon>" usage "${usage}")
string(REPLACE "[" "<lbracket>" usage "${usage}")
string(REPLACE "]" "<rbracket>" usage "${usage}")
string(REGEX REPLACE "\n$" "" usage "${usage}")
string(REPLACE "\n" ";" lines "${usage}")

# Text as roff reads it: backslashes written as \e, a minus sign where a word
# begins with one (an option), a line that would begin with a control
# character guarded.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  # Twice: a match takes the character before the minus, so "--" needs two.
  foreach(_ 1 2)
    string(REGEX REPLACE "(^|[ (|\"<>-])-" "\\1\\\\-" text "${text}")
  endforeach()
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A term: its options in bold, its placeholders (capitals) in italics.
function(roff_term term out)
  string(REPLACE " " ";" words "${term}")
  set(shown "")
  foreach(word IN LISTS words)
    roff_text("${word}" text)
    if(word MATCHES "^-")
      set(text "\\fB${text}\\fR")
    elseif(word MATCHES "^[A-Z][A-Z0-9_./]*$")
      set(text "\\fI${text}\\fR")
    endif()
    string(APPEND shown " ${text}")
  endforeach()
  string(STRIP "${shown}" shown)
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

set(synopsis "")
set(options "")
set(exit_status "")
set(part head)          # the synopsis, then the paragraphs of entries
set(section options)    # where the paragraph's entries go
set(term "")
set(what "")

# The entry being read, written out once its last line is read.
macro(flush_entry)
  if(NOT term STREQUAL "")
    roff_term("${term}" shown_term)
    roff_text("${what}" shown_what)
    string(APPEND ${section} ".TP\n${shown_term}\n")
    if(NOT shown_what STREQUAL "")
      string(APPEND ${section} "${shown_what}\n")
    endif()
    set(term "")
    set(what "")
  endif()
endmacro()

set(first_line TRUE)
foreach(line IN LISTS lines)
  if(part STREQUAL "head")
    if(line STREQUAL "")
      set(part entries)
      continue()
    endif()
    if(first_line)
      if(NOT line MATCHES "^usage: ")
        message(FATAL_ERROR "${PROGRAM} --help does not begin with \"usage: \": ${line}")
      endif()
      string(SUBSTRING "${line}" 7 -1 line)
      set(first_line FALSE)
    elseif(line MATCHES "^       ")
      string(SUBSTRING "${line}" 7 -1 line)
    endif()
    roff_text("${line}" shown)
    # The program's name, where a form begins, in bold (its hyphens as the
    # name's: minus signs, which is what a reader types).
    if(shown MATCHES "^([a-z][a-z0-9-]*)( .*)?$")
      string(REPLACE "-" "\\-" name "${CMAKE_MATCH_1}")
      set(shown "\\fB${name}\\fR${CMAKE_MATCH_2}")
    endif()
    string(APPEND synopsis "${shown}\n")
    continue()
  endif()

  if(line STREQUAL "")
    flush_entry()
    set(section options)
  elseif(line MATCHES "^([^ ].*):$")
    flush_entry()
    string(TOLOWER "${CMAKE_MATCH_1}" heading)
    if(heading STREQUAL "exit status")
      set(section exit_status)
    else()
      # Another heading: a subsection of the options.
      set(section options)
      roff_text("${CMAKE_MATCH_1}" shown)
      string(APPEND options ".SS ${shown}\n")
    endif()
  elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)(  +(.*))?$")
    flush_entry()
    set(term "${CMAKE_MATCH_1}")
    set(what "${CMAKE_MATCH_4}")
  elseif(line MATCHES "^   +(.*)$" AND NOT term STREQUAL "")
    if(what STREQUAL "")
      set(what "${CMAKE_MATCH_1}")
    else()
      string(APPEND what " ${CMAKE_MATCH_1}")
    endif()
  else()
    # Prose: a paragraph of its own in the section.
    flush_entry()
    string(STRIP "${line}" line)
    roff_text("${line}" shown)
    if(NOT ${section} MATCHES "(^|\n)<prose>[^\n]*\n$")
      string(APPEND ${section} ".PP\n")
    endif()
    string(APPEND ${section} "<prose>${shown}\n")
  endif()
endforeach()
flush_entry()

if(options STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help lists no options")
endif()

foreach(var synopsis options exit_status)
  string(REPLACE "<prose>" "" ${var} "${${var}}")
  string(REPLACE "<semicolon>" ";" ${var} "${${var}}")
  string(REPLACE "<lbracket>" "[" ${var} "${${var}}")
  string(REPLACE "<rbracket>" "]" ${var} "${${var}}")
  string(REGEX REPLACE "\n$" "" ${var} "${${var}}")
endforeach()
set(TORVANE_USAGE_SYNOPSIS ".nf\n${synopsis}\n.fi")
set(TORVANE_USAGE_OPTIONS "${options}")
set(TORVANE_USAGE_EXIT_STATUS "${exit_status}")
set(TORVANE_VERSION "${VERSION}")
configure_file(${TEMPLATE} ${OUT} @ONLY)
