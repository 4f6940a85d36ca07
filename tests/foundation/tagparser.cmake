pelora_gtest(foundation_tagparser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tagparser_test.cpp
  LIBS pelora_foundation)
