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
