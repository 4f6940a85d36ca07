pelora_gtest(foundation_htmltext_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/htmltext_test.cpp
  LIBS pelora_foundation)
