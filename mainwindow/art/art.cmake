# The program's icon and the export button picture as Qt resources
# (":/torvane/torvane.ico", ":/torvane/export.png"). An object library, so that
# the resource objects reach every program that links it and register
# themselves without a Q_INIT_RESOURCE call.
add_library(torvane_art OBJECT ${CMAKE_CURRENT_LIST_DIR}/art.qrc)
set_target_properties(torvane_art PROPERTIES AUTORCC ON)
target_link_libraries(torvane_art PUBLIC Qt6::Core)
