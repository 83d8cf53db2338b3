# Connection settings: the scrambler and the config logic stay free of Qt;
# the dialog and the message boxes live in a Qt library of their own.
add_library(torvane_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/text_encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scrambler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp)
set_target_properties(torvane_settings PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(torvane_settings PUBLIC torvane_connection_string torvane_text platform_com platform_registry)
# The real database client is the default connection factory; callers that
# inject their own factory do not need it.
if(TARGET torvane_database)
  target_link_libraries(torvane_settings PUBLIC torvane_database)
endif()

if(TORVANE_GUI)
  add_library(torvane_settings_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frmConfig.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmConfig.h
    ${CMAKE_CURRENT_LIST_DIR}/config_prompts_qt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_prompts_qt.h)
  set_target_properties(torvane_settings_qt PROPERTIES AUTOMOC ON)
  target_link_libraries(torvane_settings_qt PUBLIC torvane_settings Qt6::Widgets)
endif()
