# Network calls whose name lookup never answers: this executable brings its
# own getaddrinfo (exported, so libcurl's resolver thread calls it) that
# holds names under .hang.test until the test lets them go.
pelora_gtest(platform_lookup_call_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_call_test.cpp
  LIBS pelora_platform ${CMAKE_DL_LIBS})
set_target_properties(platform_lookup_call_test PROPERTIES ENABLE_EXPORTS ON)
