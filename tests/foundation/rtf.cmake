pelora_gtest(foundation_rtf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf_test.cpp
  LIBS pelora_foundation)
# The second opinions, Debian's unrtf and LibreOffice headless, in their own
# executable: every start of the office suite takes seconds.
pelora_gtest(foundation_rtf_opinion_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf_opinion_test.cpp
  LIBS pelora_foundation
  TIMEOUT 900)
