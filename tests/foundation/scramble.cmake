pelora_gtest(foundation_scramble_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scramble_test.cpp
  LIBS pelora_foundation)
