# A blog server that is not WordPress (peers/weblog_peer.py: MetaWeblog and
# Blogger as Django weblogs speak them), plain, behind HTTP authentication,
# compressing every answer and with broken compression. Tests that talk to
# it name the fixture `weblog` and read DIR/settings.
set(PELORA_WEBLOG_DIR ${CMAKE_CURRENT_BINARY_DIR}/weblog)
add_test(NAME peer_weblog_start
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/peers/weblog_peer.py start ${PELORA_WEBLOG_DIR})
set_tests_properties(peer_weblog_start PROPERTIES FIXTURES_SETUP weblog TIMEOUT 60 LABELS peer)
add_test(NAME peer_weblog_stop
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/peers/weblog_peer.py stop ${PELORA_WEBLOG_DIR})
set_tests_properties(peer_weblog_stop PROPERTIES FIXTURES_CLEANUP weblog TIMEOUT 60 LABELS peer)

pelora_gtest(store_publishing_weblog_test
  SOURCES ${dialogs_support}
          ${CMAKE_CURRENT_LIST_DIR}/weblog_test.cpp
  LIBS pelora_store_publishing
  FIXTURES weblog
  TIMEOUT 300)
if(TARGET store_publishing_weblog_test)
  target_compile_definitions(store_publishing_weblog_test PRIVATE PELORA_WEBLOG_DIR="${PELORA_WEBLOG_DIR}")
  # As for wordpress_tls (tls.cmake): the discovered tests get the fixture
  # once CTest has read them. One at a time: they read the peer's logs.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/weblog_fixture.cmake
    "foreach(t IN LISTS store_publishing_weblog_test_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES FIXTURES_REQUIRED weblog RESOURCE_LOCK weblog TIMEOUT 300)\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/weblog_fixture.cmake)
endif()
