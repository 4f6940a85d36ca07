# The editor window: its command table, Server box, showing and placeholders,
# and Post through the scripted blog server of tests/store_publishing/peers.
set(editor_window_support
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h)

pelora_gtest(shell_editor_window_test
  SOURCES ${editor_window_support}
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_post_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  TIMEOUT 180)

# Keys and clicks into the window on a real X server of each test's own:
# there the engine claims some Ctrl keys as line-editing keys, off-screen it
# does not.
add_executable(shell_editor_window_x11_test
  ${editor_window_support}
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_tables_x11_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp)
target_link_libraries(shell_editor_window_x11_test PRIVATE pelora_test_support pelora_shell)
set_target_properties(shell_editor_window_x11_test PROPERTIES
  CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/editor_window_x11.sh)
gtest_discover_tests(shell_editor_window_x11_test DISCOVERY_TIMEOUT 120)
pelora_discovered_test_properties(shell_editor_window_x11_test
  ENVIRONMENT QTWEBENGINE_DISABLE_SANDBOX=1 "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox"
              PELORA_SHARED_DIR=${CMAKE_SOURCE_DIR}/../shared
  TIMEOUT 180)

# End to end against the real WordPress blog of ../shared/peers.
pelora_gtest(shell_editor_window_wordpress_test
  SOURCES ${editor_window_support}
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_wordpress_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  FIXTURES wordpress
  TIMEOUT 300)
