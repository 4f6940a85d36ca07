# The picture resize of the upload path against ImageMagick's convert:
# bench/image_compare.py runs image_resize_tool and convert on the same
# 24 MP photo and prints the ratio of their median times.
add_executable(image_resize_tool ${CMAKE_CURRENT_LIST_DIR}/image_resize_tool.cpp)
target_link_libraries(image_resize_tool PRIVATE pelora_store_publishing)
