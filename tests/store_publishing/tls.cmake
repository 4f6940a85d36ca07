# A WordPress blog as public blogs are: HTTPS with a CA made at start, under
# /blog/, behind redirects (peers/wp_tls_start, nginx and php-fpm). Tests
# that talk to it name the fixture `wordpress_tls` and read DIR/settings.
set(PELORA_WP_TLS_DIR ${CMAKE_CURRENT_BINARY_DIR}/wp-tls)
add_test(NAME peer_wordpress_tls_start
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/peers/wp_tls_start ${PELORA_WP_TLS_DIR})
set_tests_properties(peer_wordpress_tls_start PROPERTIES FIXTURES_SETUP wordpress_tls TIMEOUT 120 LABELS peer)
add_test(NAME peer_wordpress_tls_stop
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/peers/wp_tls_stop ${PELORA_WP_TLS_DIR})
set_tests_properties(peer_wordpress_tls_stop PROPERTIES FIXTURES_CLEANUP wordpress_tls TIMEOUT 60 LABELS peer)

# Discovery from each address a user may type, the wizard, and the blog
# calls over HTTPS on a port of its own.
pelora_gtest(store_publishing_tls_wordpress_test
  SOURCES ${dialogs_support}
          ${CMAKE_CURRENT_LIST_DIR}/tls_wordpress_test.cpp
  LIBS pelora_store_publishing
  FIXTURES wordpress_tls
  TIMEOUT 300)
if(TARGET store_publishing_tls_wordpress_test)
  target_compile_definitions(store_publishing_tls_wordpress_test PRIVATE
    PELORA_WP_TLS_DIR="${PELORA_WP_TLS_DIR}")
endif()
