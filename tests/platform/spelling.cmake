# The spelling layer over Hunspell and MyThes with Debian's en_US files.
pelora_gtest(platform_spelling_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spelling_test.cpp
  LIBS pelora_platform)
