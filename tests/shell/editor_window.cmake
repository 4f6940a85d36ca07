# The editor window: its command table, Server box, showing and placeholders,
# and Post through the scripted blog server of tests/store_publishing/peers.
set(editor_window_support
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h)

pelora_gtest(shell_editor_window_test
  SOURCES ${editor_window_support}
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_post_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_input_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  TIMEOUT 180)

# End to end against the real WordPress blog of ../shared/peers.
pelora_gtest(shell_editor_window_wordpress_test
  SOURCES ${editor_window_support}
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_wordpress_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  FIXTURES wordpress
  TIMEOUT 300)
