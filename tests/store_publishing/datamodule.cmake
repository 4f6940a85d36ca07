add_executable(args_recorder ${CMAKE_CURRENT_LIST_DIR}/args_recorder.cpp)
add_executable(datamodule_worker ${CMAKE_CURRENT_LIST_DIR}/datamodule_worker.cpp)
target_link_libraries(datamodule_worker PRIVATE pelora_store_publishing)

pelora_gtest(store_datamodule_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/datamodule_test.cpp
  LIBS pelora_store_publishing)
target_compile_definitions(store_datamodule_test PRIVATE
  ARGS_RECORDER="$<TARGET_FILE:args_recorder>" DATAMODULE_WORKER="$<TARGET_FILE:datamodule_worker>")
add_dependencies(store_datamodule_test args_recorder datamodule_worker)
