# The editor's insertions (tags, ads, raw HTML, product banner) and the
# advertising dialog with its "Advertisers.ini", on a real editor window.
pelora_gtest(shell_insertions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/insertions_test.cpp
  LIBS pelora_shell
  TIMEOUT 180)
