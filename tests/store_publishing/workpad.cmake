add_executable(workpad_worker ${CMAKE_CURRENT_LIST_DIR}/workpad_worker.cpp)
target_link_libraries(workpad_worker PRIVATE pelora_store_publishing)

pelora_gtest(store_workpad_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workpad_test.cpp
  LIBS pelora_store_publishing)
target_compile_definitions(store_workpad_test PRIVATE WORKPAD_WORKER="$<TARGET_FILE:workpad_worker>")
add_dependencies(store_workpad_test workpad_worker)

# The real program killed at random points of an import.
pelora_gtest(store_workpad_kill_test PROGRAM
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workpad_kill_test.cpp
  LIBS pelora_store_publishing
  TIMEOUT 900)
target_compile_definitions(store_workpad_kill_test PRIVATE WORKPAD_WORKER="$<TARGET_FILE:workpad_worker>")
add_dependencies(store_workpad_kill_test workpad_worker Pelora)

# The real program on an X server of its own while another process holds the
# WorkPad lock.
pelora_gtest(store_workpad_lock_process_test PROGRAM
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workpad_lock_process_test.cpp
  LIBS pelora_foundation)
target_compile_definitions(store_workpad_lock_process_test PRIVATE WORKPAD_WORKER="$<TARGET_FILE:workpad_worker>")
add_dependencies(store_workpad_lock_process_test workpad_worker Pelora)
