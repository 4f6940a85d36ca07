# The post on disk: the draft file, its claim, and the composition that keeps
# its post before the WorkPad forgets the items.
pelora_gtest(store_post_draft_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/post_draft_test.cpp
  LIBS pelora_store_publishing)
target_compile_definitions(store_post_draft_test PRIVATE WORKPAD_WORKER="$<TARGET_FILE:workpad_worker>")
add_dependencies(store_post_draft_test workpad_worker)
