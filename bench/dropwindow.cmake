# The drop window against a bare Widgets window: resident memory and time to a
# visible window under Xvfb (bench/dropwindow_startup.py runs both).
add_executable(dropwindow_bare ${CMAKE_CURRENT_LIST_DIR}/dropwindow_bare.cpp)
target_link_libraries(dropwindow_bare PRIVATE Qt6::Widgets)

# Launch to the server's MapNotify of the first window, watched on the root
# window (bench/dropwindow_startup.py starts both programs through it).
find_library(PELORA_XCB_LIBRARY xcb REQUIRED)
add_executable(map_watch ${CMAKE_CURRENT_LIST_DIR}/map_watch.cpp)
target_link_libraries(map_watch PRIVATE ${PELORA_XCB_LIBRARY})
