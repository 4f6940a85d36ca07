add_executable(apppaths_probe ${CMAKE_CURRENT_LIST_DIR}/apppaths_probe.cpp)
target_link_libraries(apppaths_probe PRIVATE pelora_foundation)

pelora_gtest(foundation_apppaths_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/apppaths_test.cpp
  LIBS pelora_foundation)
target_compile_definitions(foundation_apppaths_test PRIVATE APPPATHS_PROBE="$<TARGET_FILE:apppaths_probe>")
add_dependencies(foundation_apppaths_test apppaths_probe)
