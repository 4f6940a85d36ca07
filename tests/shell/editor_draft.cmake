# The editor's post on disk (its draft file) and the post that may already be
# on the blog, through the scripted blog server.
pelora_gtest(shell_editor_draft_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
          ${CMAKE_CURRENT_LIST_DIR}/editor_draft_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  TIMEOUT 180)

# An editor process of the real window, killed by the test below.
add_executable(editor_draft_worker ${CMAKE_CURRENT_LIST_DIR}/editor_draft_worker.cpp)
target_link_libraries(editor_draft_worker PRIVATE pelora_shell)

# The editor killed at random points of its start, its typing and its Post.
pelora_gtest(shell_editor_draft_kill_test PROGRAM
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_draft_kill_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_store_publishing
  TIMEOUT 600)
target_compile_definitions(shell_editor_draft_kill_test PRIVATE EDITOR_DRAFT_WORKER="$<TARGET_FILE:editor_draft_worker>")
add_dependencies(shell_editor_draft_kill_test editor_draft_worker)

# Dialogs between two Posts against the real WordPress blog of ../shared/peers.
pelora_gtest(shell_editor_draft_wordpress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
          ${CMAKE_CURRENT_LIST_DIR}/editor_draft_wordpress_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
  LIBS pelora_shell
  FIXTURES wordpress
  TIMEOUT 300)
