# Answers that carry posts, fetched from a loopback server through the real
# HTTP stack: a 20 MB post, and 10,000 recent posts listed by their titles
# alone; time and memory against the same answer fetched or read whole.
add_executable(post_answers_bench ${CMAKE_CURRENT_LIST_DIR}/post_answers_bench.cpp)
target_link_libraries(post_answers_bench PRIVATE pelora_xmlrpc benchmark::benchmark)
