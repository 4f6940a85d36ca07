# The XML-RPC client library: values, writer and parser without a network.
pelora_gtest(xmlrpc_unit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/values_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/writer_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/parser_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/streaming_test.cpp
  LIBS pelora_xmlrpc)

# Our texts against WordPress's parser (php-cli) and Python's xmlrpc.client.
pelora_gtest(xmlrpc_reference_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reference_test.cpp
  LIBS pelora_xmlrpc)

# The HTTP caller against scripted peers, tinyproxy and a TLS server on loopback.
pelora_gtest(xmlrpc_http_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_test.cpp
  LIBS pelora_xmlrpc)

# Real calls to the WordPress blog started by the `wordpress` fixture.
pelora_gtest(xmlrpc_wordpress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wordpress_test.cpp
  LIBS pelora_xmlrpc
  FIXTURES wordpress)

# Answers cut short and numbers out of range, through the caller, from a
# scripted server that closes the connection early.
pelora_gtest(xmlrpc_cut_answers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cut_answers_test.cpp
  LIBS pelora_xmlrpc)
