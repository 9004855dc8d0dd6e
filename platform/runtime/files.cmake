# The file manager over the driver's entry function, views, and the services the driver
# calls back. QtCore is not needed: plain C++ over the engine's shared library.
add_library(runtime_files STATIC
  ${CMAKE_CURRENT_LIST_DIR}/error_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view.cpp
)
target_include_directories(runtime_files PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(runtime_files PUBLIC runtime_values larkspur_contract lkfdrv16 platform_os)

add_executable(runtime_files_tests
  ${CMAKE_CURRENT_LIST_DIR}/error_texts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_services_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_test.cpp
)
target_link_libraries(runtime_files_tests PRIVATE runtime_files GTest::gtest_main)
gtest_discover_tests(runtime_files_tests DISCOVERY_TIMEOUT 60)
