pelora_gtest(foundation_schema_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/schema_test.cpp
  LIBS pelora_foundation)
target_compile_definitions(foundation_schema_test PRIVATE AUTONUM_WORKER="$<TARGET_FILE:autonum_worker>")
add_dependencies(foundation_schema_test autonum_worker)
