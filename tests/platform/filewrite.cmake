# Whole-file writes and the rights of the program's own files, on real
# folders that cannot be written and under a file size limit.
pelora_gtest(platform_filewrite_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/filewrite_test.cpp
  LIBS pelora_platform)
