pelora_gtest(platform_editing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_test.cpp
  LIBS pelora_editing
  TIMEOUT 180)
