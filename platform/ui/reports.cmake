# Report printing: layouts of bands, pagination, output to the chosen printer or a PDF file,
# and "Print Setup...".
if(TARGET runtime_values)
  add_library(ui_reports STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/report.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/report_font.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/report_output.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/print_setup.cpp
  )
  target_link_libraries(ui_reports PUBLIC runtime_values Qt6::Widgets Qt6::PrintSupport)

  add_executable(ui_reports_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/report_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/report_output_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/report_test_support.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/report_tests_main.cpp
  )
  target_link_libraries(ui_reports_tests PRIVATE ui_reports GTest::gtest GTest::gmock)
  gtest_discover_tests(ui_reports_tests DISCOVERY_TIMEOUT 60)
endif()
