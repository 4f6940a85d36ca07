# The blog manager: the unit layer, exact request bytes and answers through
# the scripted peer of peers/blog_peer.py, and calls through tinyproxy.
set(blog_support
  ${CMAKE_CURRENT_LIST_DIR}/blog_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blog_support.h)

pelora_gtest(store_publishing_blog_test
  SOURCES ${blog_support}
          ${CMAKE_CURRENT_LIST_DIR}/blog_manager_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/blog_requests_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/blog_calls_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/blog_proxy_test.cpp
  LIBS pelora_store_publishing)

# End to end against the real WordPress blog of ../shared/peers.
pelora_gtest(store_publishing_blog_wordpress_test
  SOURCES ${blog_support}
          ${CMAKE_CURRENT_LIST_DIR}/blog_wordpress_test.cpp
  LIBS pelora_store_publishing
  FIXTURES wordpress
  TIMEOUT 300)

# How a call ends after its request went out (cut, closed, reset, stalled,
# over the cap, failed status, cancelled), against peers/ending_peer.py.
pelora_gtest(store_publishing_request_endings_test
  SOURCES ${blog_support}
          ${CMAKE_CURRENT_LIST_DIR}/request_endings_test.cpp
  LIBS pelora_store_publishing
  TIMEOUT 300)
