# torvane_version_resource(TARGET DESCRIPTION): gives a Windows program the
# version resource of the project's one version (project(... VERSION ...)),
# so that Explorer's Details, the installer and the programs agree.
function(torvane_version_resource target description)
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(TORVANE_RC_NAME ${_name})
  set(TORVANE_RC_FILENAME ${_name}.exe)
  set(TORVANE_RC_DESCRIPTION "${description}")
  # A version of fewer than three numbers counts the missing ones as 0.
  foreach(_part MAJOR MINOR PATCH)
    set(TORVANE_RC_${_part} ${PROJECT_VERSION_${_part}})
    if(TORVANE_RC_${_part} STREQUAL "")
      set(TORVANE_RC_${_part} 0)
    endif()
  endforeach()
  set(_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
