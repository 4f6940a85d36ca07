# The pictures of the editor's commands: looked up when first drawn, and
# drawn from the cache file on later starts exactly as the theme draws them.
pelora_gtest(shell_editor_icons_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_icons_test.cpp
  LIBS pelora_shell)
