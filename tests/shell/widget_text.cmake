# Text in the windows: characters outside the code page in message boxes,
# input boxes, the settings dialog and the editor window's boxes and
# commands, typed with keys; and, against the real WordPress blog of
# ../shared/peers, the server's text in the editor window's boxes.
set(widget_text_support
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.h
  ${CMAKE_CURRENT_LIST_DIR}/wordpress_posts.h
  ${CMAKE_CURRENT_LIST_DIR}/widget_text_support.h
  ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp)

pelora_gtest(shell_widget_text_test
  SOURCES ${widget_text_support}
          ${CMAKE_CURRENT_LIST_DIR}/widget_text_test.cpp
  LIBS pelora_shell
  TIMEOUT 180)

pelora_gtest(shell_widget_text_wordpress_test
  SOURCES ${widget_text_support}
          ${CMAKE_CURRENT_LIST_DIR}/widget_text_wordpress_test.cpp
  LIBS pelora_shell
  FIXTURES wordpress
  TIMEOUT 300)
