# The questions asked of a history, over any HistorySource: which recording
# stands at a moment, moments read and written, the history of an access.
target_sources(torvane_history PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/history_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standing_recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_changes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timeline_report.cpp)
target_link_libraries(torvane_history PUBLIC torvane_review torvane_visibility torvane_database
  torvane_text)
