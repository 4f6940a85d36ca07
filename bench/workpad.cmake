# The hand-over of collected items: N drop packages imported, composed and
# cleared, against the floor of the same N rows inserted into the WorkPad in
# one SQLite transaction with its text index. Prints the ratio per N.
add_executable(workpad_import_bench ${CMAKE_CURRENT_LIST_DIR}/workpad_import_bench.cpp)
target_link_libraries(workpad_import_bench PRIVATE pelora_store_publishing Qt6::Gui)
