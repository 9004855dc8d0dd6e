# The runtime's windows on Qt: procedures as coroutines, windows built from descriptions,
# events, lists, message boxes, the frame's menu, tool bar and status line, help, and the
# storage engine's import windows.
add_library(ui_windows STATIC
  ${CMAKE_CURRENT_LIST_DIR}/procedure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_units.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keystroke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_ui.cpp
)
target_link_libraries(ui_windows PUBLIC runtime_values larkspur_contract windowlist Qt6::Widgets QCoro6::Coro)

add_offscreen_tests(ui_windows_tests LIBS ui_windows SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/windows_tests_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_control_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_ui_test.cpp
)

# A sample frame (menu, tool bar, status zones) with an MDI list window; `ui_demo --shot FILE`
# writes a picture of it and ends.
add_executable(ui_demo ${CMAKE_CURRENT_LIST_DIR}/demo_main.cpp)
target_link_libraries(ui_demo PRIVATE ui_windows)
