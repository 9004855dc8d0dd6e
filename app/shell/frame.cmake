# The program's start: start-up, the main frame with its menus, tool bar and status line, the
# About window, and the platebox executable with its help file beside it.
add_library(app_shell_frame STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about.cpp
)
target_link_libraries(app_shell_frame PUBLIC app_shell_core ui_windows ui_reports windowlist runtime_files)

add_executable(platebox ${CMAKE_CURRENT_LIST_DIR}/platebox_main.cpp)
target_link_libraries(platebox PRIVATE app_shell_frame)
# The help file lives beside the program, where the help viewer looks after the data folder.
add_custom_command(TARGET platebox POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/PLATEBOX.HLP
          $<TARGET_FILE_DIR:platebox>/PLATEBOX.HLP
  COMMENT "Placing PLATEBOX.HLP beside platebox")

# The frame and the About window offscreen, driven through their menus and events, over real
# data files in a scratch folder.
add_offscreen_tests(app_shell_frame_tests LIBS app_shell_frame SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_tests_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/about_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_file_test.cpp
)
# The tests open the help file beside the program and start the program itself.
add_dependencies(app_shell_frame_tests platebox)
target_compile_definitions(app_shell_frame_tests PRIVATE PLATEBOX_PATH="$<TARGET_FILE:platebox>"
                           PLATEBOARD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
