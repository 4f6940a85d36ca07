# The editor's post on disk (its draft file) and the post that may already be
# on the blog, through the scripted blog server.
pelora_gtest(shell_editor_draft_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
          ${CMAKE_CURRENT_LIST_DIR}/editor_draft_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  TIMEOUT 180)
