# Image retouch and file upload: pictures made and read back by ImageMagick
# and libtiff-tools, the dialogs driven by QTest, uploads to the scripted
# peer of peers/blog_peer.py and to the real WordPress blog.
set(upload_support
  ${CMAKE_CURRENT_LIST_DIR}/blog_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/blog_support.h
  ${CMAKE_CURRENT_LIST_DIR}/upload_support.h)

pelora_gtest(store_upload_test
  SOURCES ${upload_support}
          ${CMAKE_CURRENT_LIST_DIR}/upload_retouch_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/upload_dialog_test.cpp
  LIBS pelora_store_publishing)

pelora_gtest(store_upload_wordpress_test
  SOURCES ${upload_support}
          ${CMAKE_CURRENT_LIST_DIR}/upload_wordpress_test.cpp
  LIBS pelora_store_publishing
  FIXTURES wordpress
  TIMEOUT 300)

# The image check in a process of its own, for its peak memory.
add_executable(upload_memory_probe ${CMAKE_CURRENT_LIST_DIR}/upload_memory_probe.cpp)
target_link_libraries(upload_memory_probe PRIVATE pelora_store_publishing Qt6::Test)
target_compile_definitions(store_upload_test PRIVATE UPLOAD_MEMORY_PROBE="$<TARGET_FILE:upload_memory_probe>")
add_dependencies(store_upload_test upload_memory_probe)
