# The text functions over a large dropped fragment: they must stay linear.
add_executable(text_bench ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp)
target_link_libraries(text_bench PRIVATE pelora_foundation benchmark::benchmark)
