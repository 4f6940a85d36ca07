# The editor window's file, print and spelling commands on a real window.
pelora_gtest(shell_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/spelling_test.cpp
  LIBS pelora_shell
  TIMEOUT 300)

# Documents that must not be lost: 20 MB loads, cancelled and failed loads,
# the page process killed.
pelora_gtest(shell_files_documents_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_window_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../store_publishing/blog_support.cpp
          ${CMAKE_CURRENT_LIST_DIR}/files_documents_test.cpp
  LIBS pelora_shell
  TIMEOUT 600)
