# The limits of a call (Cancel, deadline, answer cap, streamed uploads)
# against a scripted peer on loopback.
pelora_gtest(xmlrpc_call_limits_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calls_test.cpp
  LIBS pelora_xmlrpc
  TIMEOUT 300)

# The blog manager's calls over the same limits: the upload path streamed
# (memory while 100 MB go up), the discovery's smaller answer cap, the
# larger cap of answers that carry posts, a list of 10,000 long posts.
pelora_gtest(store_publishing_call_limits_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_memory_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/discovery_cap_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/post_answers_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../blog_support.cpp
  LIBS pelora_store_publishing
  TIMEOUT 300)
