# The shell's core: global state, the data files and the file-use protocol, ShowWarning, window
# position memory and referential integrity. The message catalogue it shows is app_shell's.
add_library(app_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_warning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/referential_integrity.cpp
)
target_link_libraries(app_shell_core PUBLIC app_shell app_dictionary app_records runtime_files ui_windows)

# Real files in a scratch directory as the current directory; message boxes answered by the
# runtime's Responder; the messages that end the program and the other stations in forked
# children; windows offscreen.
add_offscreen_tests(app_shell_core_tests LIBS app_shell_core SOURCES
  ${CMAKE_SOURCE_DIR}/platform/ui/windows_tests_main.cpp  # offscreen, one QApplication
  ${CMAKE_CURRENT_LIST_DIR}/show_warning_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_memory_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/referential_integrity_test.cpp
)
