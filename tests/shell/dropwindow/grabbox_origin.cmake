# Dropped picture files that record their source address (extended
# attributes set with setfattr), and the size limit of a drop.
pelora_gtest(shell_grabbox_origin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grabbox_origin_test.cpp
  LIBS pelora_shell)
