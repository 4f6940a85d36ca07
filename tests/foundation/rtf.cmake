# The second-opinion tests run Debian's unrtf and LibreOffice headless.
pelora_gtest(foundation_rtf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf_test.cpp
  LIBS pelora_foundation
  TIMEOUT 600)
