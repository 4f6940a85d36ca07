pelora_gtest(foundation_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS pelora_foundation)
