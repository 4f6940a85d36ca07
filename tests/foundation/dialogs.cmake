pelora_gtest(foundation_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogs_driver.h
  LIBS pelora_foundation)
