# The windows themselves, on Qt's offscreen platform.
if(TORVANE_GUI AND TARGET torvane_window AND TARGET Registry AND TARGET regsvr)
  add_executable(mainwindow_window_tests window_test.cpp)
  set_target_properties(mainwindow_window_tests PROPERTIES AUTOMOC ON)
  target_link_libraries(mainwindow_window_tests PRIVATE torvane_window torvane_art Qt6::Test)
  target_compile_definitions(mainwindow_window_tests PRIVATE
    WINDOW_FIXTURE_SQL="${CMAKE_CURRENT_SOURCE_DIR}/window_fixture.sql"
    REGSVR_PATH="$<TARGET_FILE:regsvr>"
    REGISTRY_LIBRARY="$<TARGET_FILE:Registry>")
  add_dependencies(mainwindow_window_tests Registry regsvr)
  add_test(NAME mainwindow_window_tests COMMAND mainwindow_window_tests)
  set_tests_properties(mainwindow_window_tests PROPERTIES ENVIRONMENT "${TORVANE_QT_TEST_ENV}"
    TIMEOUT 300)
endif()
