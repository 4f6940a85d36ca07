pelora_gtest(shell_startup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp ${CMAKE_CURRENT_LIST_DIR}/startup_process_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/startup_datamodule_test.cpp
  LIBS pelora_shell)
add_dependencies(shell_startup_test Pelora)
