# The editor window's server post commands (Refresh Posts, Get Post, Delete
# Post, Upload File..., Publisher Administration...) on the real window:
# every API family through the scripted blog server of
# tests/store_publishing/peers, and end to end against the real WordPress
# blog of ../shared/peers.
set(server_commands_support
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
  ${CMAKE_CURRENT_LIST_DIR}/wordpress_posts.h
  ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp)

pelora_gtest(shell_server_commands_test
  SOURCES ${server_commands_support}
          ${CMAKE_CURRENT_LIST_DIR}/server_commands_test.cpp
  LIBS pelora_shell
  TIMEOUT 180)

pelora_gtest(shell_server_commands_wordpress_test
  SOURCES ${server_commands_support}
          ${CMAKE_CURRENT_LIST_DIR}/server_commands_wordpress_test.cpp
  LIBS pelora_shell
  FIXTURES wordpress
  TIMEOUT 300)
