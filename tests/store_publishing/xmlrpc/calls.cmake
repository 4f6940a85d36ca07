# The limits of a call (Cancel, deadline, answer cap, streamed uploads)
# against a scripted peer on loopback.
pelora_gtest(xmlrpc_call_limits_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calls_test.cpp
  LIBS pelora_xmlrpc
  TIMEOUT 300)
