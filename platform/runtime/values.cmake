# Values, pictures, dates, INI entries and filter expressions: the runtime's services without
# windows. Plain C++; nothing here depends on Qt.
add_library(runtime_values STATIC
  ${CMAKE_CURRENT_LIST_DIR}/decimal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixed_string.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression.cpp
)
target_include_directories(runtime_values PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(runtime_values PUBLIC larkspur_contract)

add_executable(runtime_values_tests
  ${CMAKE_CURRENT_LIST_DIR}/decimal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dates_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression_test.cpp
)
target_link_libraries(runtime_values_tests PRIVATE runtime_values GTest::gtest_main)
gtest_discover_tests(runtime_values_tests DISCOVERY_TIMEOUT 60)
