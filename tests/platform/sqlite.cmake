pelora_gtest(platform_sqlite_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sqlite_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sqlite_textindex_test.cpp
  LIBS pelora_platform)
