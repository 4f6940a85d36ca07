# The editing component: start-up to an editable document against a bare
# QWebEngineView (bench/editing_startup.py runs both and prints the ratio),
# and documents handed over and read back by size.
add_executable(editing_startup_component ${CMAKE_CURRENT_LIST_DIR}/editing_startup_component.cpp)
target_link_libraries(editing_startup_component PRIVATE pelora_editing)
add_executable(editing_startup_bare ${CMAKE_CURRENT_LIST_DIR}/editing_startup_bare.cpp)
target_link_libraries(editing_startup_bare PRIVATE Qt6::WebEngineWidgets)
target_include_directories(editing_startup_bare PRIVATE ${CMAKE_SOURCE_DIR})

add_executable(editing_bench ${CMAKE_CURRENT_LIST_DIR}/editing_bench.cpp)
target_link_libraries(editing_bench PRIVATE pelora_editing benchmark::benchmark)

# The real editor role, blank and with the 40 KB post collected, against the
# bare view (bench/editing_startup.py --role).
add_executable(editor_role_startup ${CMAKE_CURRENT_LIST_DIR}/editor_role_startup.cpp)
target_link_libraries(editor_role_startup PRIVATE pelora_foundation Qt6::WebEngineWidgets)
target_compile_definitions(editor_role_startup PRIVATE PELORA_EDITOR_LIBRARY="$<TARGET_FILE:pelora_editor>")
add_dependencies(editor_role_startup pelora_editor)

# A 5 MB post opened in a shown window, against the bare view: time to an
# editable document and the longest stall of the GUI thread
# (bench/large_post_open.py).
add_executable(large_post_open ${CMAKE_CURRENT_LIST_DIR}/large_post_open.cpp)
target_link_libraries(large_post_open PRIVATE pelora_editing pelora_xmlrpc Qt6::WebEngineWidgets)
