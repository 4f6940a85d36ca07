# The table dialog and the editor's table commands against a real table in
# the editing component.
pelora_gtest(shell_tables_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tables_test.cpp
  LIBS pelora_shell
  TIMEOUT 180)
