pelora_gtest(foundation_url_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/url_test.cpp
  LIBS pelora_foundation)
