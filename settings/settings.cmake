# Connection settings: the scrambler and the config logic stay free of Qt;
# the dialog and the message boxes live in a Qt library of their own.
set(TORVANE_SETTINGS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.cpp
)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/config.cpp AND TARGET platform_com AND TARGET platform_registry)
  list(APPEND TORVANE_SETTINGS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/com_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config.cpp)
  set(TORVANE_SETTINGS_HAS_CONFIG ON)
else()
  set(TORVANE_SETTINGS_HAS_CONFIG OFF)
endif()

add_library(torvane_settings STATIC ${TORVANE_SETTINGS_SOURCES})
set_target_properties(torvane_settings PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(TORVANE_SETTINGS_HAS_CONFIG)
  # Lets tests and callers ask whether the config part is built.
  add_library(torvane_settings_config INTERFACE)
  target_link_libraries(torvane_settings_config INTERFACE torvane_settings)
  target_link_libraries(torvane_settings PUBLIC torvane_connection_string platform_com platform_registry)
  if(TARGET torvane_database)
    target_link_libraries(torvane_settings PUBLIC torvane_database)
  endif()
endif()

if(TORVANE_GUI AND TORVANE_SETTINGS_HAS_CONFIG)
  add_library(torvane_settings_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frmConfig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmConfig.h
    ${CMAKE_CURRENT_LIST_DIR}/config_prompts_qt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_prompts_qt.h)
  set_target_properties(torvane_settings_qt PROPERTIES AUTOMOC ON)
  target_link_libraries(torvane_settings_qt PUBLIC torvane_settings Qt6::Widgets)
endif()
