add_executable(ini_writer ${CMAKE_CURRENT_LIST_DIR}/ini_writer.cpp)
target_link_libraries(ini_writer PRIVATE pelora_platform)

pelora_gtest(platform_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp ${CMAKE_CURRENT_LIST_DIR}/inifile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tagscanner_test.cpp
  LIBS pelora_platform)
target_compile_definitions(platform_text_test PRIVATE INI_WRITER="$<TARGET_FILE:ini_writer>")
add_dependencies(platform_text_test ini_writer)

pelora_gtest(platform_errors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/errors_test.cpp
  LIBS pelora_editing)
