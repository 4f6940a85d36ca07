# The editing commands and action states of the editor window, on the real
# window with its editing component.
pelora_gtest(shell_editing_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
          ${CMAKE_CURRENT_LIST_DIR}/editing_commands_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  TIMEOUT 300)
