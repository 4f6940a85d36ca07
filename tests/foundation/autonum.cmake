# A second process that draws ids (and can create the schema) for the tests
# of concurrent access.
add_executable(autonum_worker ${CMAKE_CURRENT_LIST_DIR}/autonum_worker.cpp)
target_link_libraries(autonum_worker PRIVATE pelora_foundation)

pelora_gtest(foundation_autonum_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/autonum_test.cpp
  LIBS pelora_foundation)
target_compile_definitions(foundation_autonum_test PRIVATE AUTONUM_WORKER="$<TARGET_FILE:autonum_worker>")
add_dependencies(foundation_autonum_test autonum_worker)
