pelora_gtest(foundation_tagparser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tagparser_test.cpp
  LIBS pelora_foundation)
# Python's html.parser reads the same attribute cases as a second opinion.
pelora_gtest(foundation_tagparser_opinion_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tagparser_opinion_test.cpp
  LIBS pelora_foundation)
target_compile_definitions(foundation_tagparser_opinion_test PRIVATE
  TAGPARSER_OPINION_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tagparser_opinion.py")
