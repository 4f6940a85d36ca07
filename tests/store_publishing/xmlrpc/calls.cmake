# The limits of a call (Cancel, deadline, answer cap, streamed uploads)
# against a scripted peer on loopback.
pelora_gtest(xmlrpc_call_limits_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calls_test.cpp
  LIBS pelora_xmlrpc
  TIMEOUT 300)

# The upload path of the blog manager, streamed: memory while 100 MB go up.
pelora_gtest(store_publishing_upload_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_memory_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../blog_support.cpp
  LIBS pelora_store_publishing
  TIMEOUT 300)
