pelora_gtest(foundation_dropdata_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dropdata_test.cpp
  LIBS pelora_foundation)
